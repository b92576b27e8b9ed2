// Errors of the S3 REST protocol: a code, a sentence, an HTTP status and the extra elements S3
// puts into its <Error> document (UploadId, PartNumber, StringToSign, ...).

const DEFAULT_STATUS = {
  AccessDenied: 403,
  AuthorizationHeaderMalformed: 400,
  EntityTooLarge: 400,
  EntityTooSmall: 400,
  InternalError: 500,
  InvalidAccessKeyId: 403,
  InvalidArgument: 400,
  InvalidPart: 400,
  InvalidPartOrder: 400,
  InvalidRequest: 400,
  InvalidURI: 400,
  MalformedXML: 400,
  MethodNotAllowed: 405,
  NoSuchUpload: 404,
  NotImplemented: 501,
  RequestTimeTooSkewed: 403,
  ServiceUnavailable: 503,
  SignatureDoesNotMatch: 403,
  SlowDown: 503,
  XAmzContentSHA256Mismatch: 400,
};

export class S3Error extends Error {
  constructor(code, message, { status, details = {} } = {}) {
    super(message);
    this.name = 'S3Error';
    this.code = code;
    this.status = status ?? DEFAULT_STATUS[code] ?? 400;
    this.details = details;
  }

  toXml({ requestId, resource }) {
    const elements = [
      ['Code', this.code],
      ['Message', this.message],
      ...Object.entries(this.details),
      ['Resource', resource],
      ['RequestId', requestId],
    ]
      .filter(([, value]) => value !== undefined && value !== null)
      .map(([name, value]) => `<${name}>${escapeXml(String(value))}</${name}>`)
      .join('');
    return `<?xml version="1.0" encoding="UTF-8"?>\n<Error>${elements}</Error>`;
  }
}

// The code S3 answers for an injected failure that names only a status.
const CODE_FOR_STATUS = {
  400: 'InvalidRequest',
  403: 'AccessDenied',
  404: 'NoSuchKey',
  409: 'OperationAborted',
  500: 'InternalError',
  503: 'ServiceUnavailable',
};

export function defaultCodeForStatus(status) {
  return CODE_FOR_STATUS[status] ?? (status >= 500 ? 'InternalError' : 'InvalidRequest');
}

export function escapeXml(text) {
  return text.replace(/[<>&'"]/g, (c) => `&${{ '<': 'lt', '>': 'gt', '&': 'amp', "'": 'apos', '"': 'quot' }[c]};`);
}
