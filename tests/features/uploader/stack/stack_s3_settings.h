#pragma once

#include "core/config/settings_loader.h"
#include "core/s3/s3_client_config.h"
#include "features/uploader/data/s3_upload_service.h"
#include "support/local_stack.h"

#include <stdexcept>

namespace zorvek::test {

// The program's S3 settings as the running stack's configuration gives them.
inline Settings::S3 stackS3Settings(const LocalStack& stack) {
    const SettingsResult result = loadSettingsFile(stack.configPath);
    if (const auto* error = std::get_if<ConfigError>(&result))
        throw std::runtime_error(error->message.toStdString());
    return std::get<Settings>(result).s3;
}

// A client on the stack's bucket, configured as S3UploadService configures its own.
inline S3ClientConfig stackClientConfig(const LocalStack& stack) {
    const Settings::S3 s3 = stackS3Settings(stack);
    return S3ClientConfig{.bucket = S3UploadService::bucket.toString(),
                          .region = S3UploadService::region.toString(),
                          .accessKeyId = s3.accessKeyId,
                          .secretAccessKey = s3.secretAccessKey,
                          .endpoint = s3.endpoint,
                          .pathStyle = s3.usesPathStyle(),
                          .retry = S3RetryPolicy(s3.maxAttempts)};
}

} // namespace zorvek::test
