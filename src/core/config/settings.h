#pragma once

#include "core/s3/s3_retry_policy.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace zorvek {

// The installation's settings, read once at start-up (see settings_loader.h). Every address is
// an absolute http or https URL with a host; base URLs carry no trailing slash, so callers append
// "/v1/..." to them. Plain values, copied freely.
struct Settings {
    struct Service {
        QUrl gatewayBaseUrl;
        QUrl relayUrl; // the sign-in relay; its path ends in "/callback"
        QUrl helpSiteUrl;
        QUrl webDashboardUrl;
    };
    struct Firebase {
        QString apiKey;
        QUrl identityToolkitBaseUrl;
        QUrl secureTokenBaseUrl;
    };
    struct Google {
        QString clientId;
        QString clientSecret;
        QUrl authorizationEndpoint;
        QUrl tokenEndpoint;
    };
    struct Apple {
        QString servicesId;
        QUrl authorizationEndpoint;
    };
    struct S3 {
        QString accessKeyId;
        QString secretAccessKey;
        // Set only for the local development stack; absent means the regional AWS endpoint.
        std::optional<QUrl> endpoint;
        // How many times a bucket call is tried in all before the photo fails ("s3_max_attempts";
        // 1 turns retries off).
        int maxAttempts = S3RetryPolicy::defaultMaxAttempts;
        // A custom endpoint is addressed by path ("host/bucket/key"), AWS by virtual host.
        bool usesPathStyle() const { return endpoint.has_value(); }
    };
    struct Updater {
        // The publisher an installer's code signature must name before it is run.
        QString installerPublisher;
        // The Ed25519 public key (32 bytes) that detached installer signatures must verify with,
        // where the platform's signatures are detached (Linux). Empty when not configured; then
        // no installer is started there.
        QByteArray installerPublicKey;
    };

    QString filePath; // the configuration file these were read from
    Service service;
    Firebase firebase;
    Google google;
    Apple apple;
    S3 s3;
    Updater updater;
    // The program (and its first arguments) that web addresses are opened with; the address is
    // added as the last argument, and no shell is involved. Absent: the desktop's default
    // browser ("browser_command").
    std::optional<QStringList> browserCommand;
};

} // namespace zorvek
