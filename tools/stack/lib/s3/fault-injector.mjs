// Faults that tests inject into the S3 front through its admin interface. A rule catches the
// requests it matches (an operation, a part number, a key or key prefix); the first matching rule
// wins, and a rule with "times" is used up after that many requests.
//
//   {"kind": "error", "operation": "UploadPart", "partNumber": 3}          500 InternalError once
//   {"kind": "error", "operation": "PutObject", "status": 503, "code": "SlowDown", "times": 2}
//   {"kind": "delay", "delayMs": 3000, "keyPrefix": "temp/prod/slow-"}     every matching request
//   {"kind": "drop", "operation": "CompleteMultipartUpload"}               connection closed
import { defaultCodeForStatus } from './s3-error.mjs';

export const OPERATIONS = [
  'PutObject',
  'CreateMultipartUpload',
  'UploadPart',
  'CompleteMultipartUpload',
  'AbortMultipartUpload',
  'ListParts',
  'ListMultipartUploads',
  'GetObject',
  'HeadObject',
  'DeleteObject',
  'ListObjects',
];
const KINDS = ['error', 'delay', 'drop'];
const MAX_DELAY_MS = 10 * 60 * 1000;
const FIELDS = new Set(['kind', 'operation', 'partNumber', 'key', 'keyPrefix', 'delayMs', 'status', 'code', 'message', 'times']);

export class FaultRuleError extends Error {}

function integerIn(document, name, min, max) {
  const value = document[name];
  if (!Number.isInteger(value) || value < min || value > max) {
    throw new FaultRuleError(`"${name}" must be a whole number from ${min} to ${max}`);
  }
  return value;
}

function text(document, name) {
  const value = document[name];
  if (typeof value !== 'string' || value === '') throw new FaultRuleError(`"${name}" must be a non-empty text`);
  return value;
}

// Reads one rule from an admin request; a FaultRuleError names the member that is wrong.
export function parseFaultRule(document) {
  if (document === null || typeof document !== 'object' || Array.isArray(document)) {
    throw new FaultRuleError('A fault is a JSON object such as {"kind": "error", "operation": "PutObject"}');
  }
  const unknown = Object.keys(document).filter((name) => !FIELDS.has(name));
  if (unknown.length > 0) throw new FaultRuleError(`Unknown member "${unknown[0]}"`);
  if (!KINDS.includes(document.kind)) {
    throw new FaultRuleError(`"kind" must be one of ${KINDS.map((k) => `"${k}"`).join(', ')}`);
  }
  const rule = { kind: document.kind, delayMs: 0 };
  if (document.operation !== undefined) {
    if (!OPERATIONS.includes(document.operation)) {
      throw new FaultRuleError(`"operation" must be one of ${OPERATIONS.join(', ')}`);
    }
    rule.operation = document.operation;
  }
  if (document.partNumber !== undefined) {
    if (rule.operation !== 'UploadPart') throw new FaultRuleError('"partNumber" needs "operation": "UploadPart"');
    rule.partNumber = integerIn(document, 'partNumber', 1, 10000);
  }
  if (document.key !== undefined && document.keyPrefix !== undefined) {
    throw new FaultRuleError('Give "key" or "keyPrefix", not both');
  }
  if (document.key !== undefined) rule.key = text(document, 'key');
  if (document.keyPrefix !== undefined) rule.keyPrefix = text(document, 'keyPrefix');
  if (document.delayMs !== undefined) rule.delayMs = integerIn(document, 'delayMs', 0, MAX_DELAY_MS);
  else if (rule.kind === 'delay') throw new FaultRuleError('A delay needs "delayMs"');
  if (rule.kind === 'error') {
    rule.status = document.status === undefined ? 500 : integerIn(document, 'status', 400, 599);
    rule.code = document.code === undefined ? defaultCodeForStatus(rule.status) : text(document, 'code');
    rule.message = document.message === undefined ? 'We encountered an internal error. Please try again.' : text(document, 'message');
  } else if (['status', 'code', 'message'].some((name) => document[name] !== undefined)) {
    throw new FaultRuleError('"status", "code" and "message" belong to "kind": "error"');
  }
  if (document.times !== undefined && document.times !== null) {
    rule.remaining = integerIn(document, 'times', 1, 1000000);
  }
  return rule;
}

export class FaultInjector {
  constructor() {
    this.rules = [];
    this.nextId = 1;
  }

  add(document) {
    const rule = { id: this.nextId++, ...parseFaultRule(document) };
    this.rules.push(rule);
    return { ...rule };
  }

  // The rule that catches this request, used up by one; or undefined.
  take({ operation, partNumber, key }) {
    const rule = this.rules.find(
      (r) =>
        (r.operation === undefined || r.operation === operation) &&
        (r.partNumber === undefined || r.partNumber === partNumber) &&
        (r.key === undefined || r.key === key) &&
        (r.keyPrefix === undefined || (key ?? '').startsWith(r.keyPrefix)),
    );
    if (!rule) return undefined;
    if (rule.remaining !== undefined && --rule.remaining === 0) this.remove(rule.id);
    return { ...rule };
  }

  remove(id) {
    const before = this.rules.length;
    this.rules = this.rules.filter((rule) => rule.id !== id);
    return this.rules.length !== before;
  }

  // Removes every rule, or only those whose key or key prefix starts with keyPrefix (so that one
  // test clears its own faults without touching another's); returns how many went.
  clear(keyPrefix) {
    const before = this.rules.length;
    this.rules = this.rules.filter((rule) => {
      if (keyPrefix === undefined) return false;
      const scope = rule.key ?? rule.keyPrefix;
      return scope === undefined || !scope.startsWith(keyPrefix);
    });
    return before - this.rules.length;
  }

  list() {
    return this.rules.map((rule) => ({ ...rule, remaining: rule.remaining ?? null }));
  }
}
