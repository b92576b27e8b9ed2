#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace zorvek {

class UpdateController;

// What the update checker and its dialog need from the application's update flow: the status,
// the offered version, the download's progress and the failure to show, and the three actions.
// Made with the dashboard, so each appearance of the dashboard (every sign-in, every start with
// a stored session) gets a checker of its own; the flow itself outlives it.
//
// offered() is emitted whenever the status changes to Available from any other value, which is
// when the checker opens the dialog.
class UpdateViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dashboard hands the update flow to its checker.")
    Q_PROPERTY(Status status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString versionName READ versionName NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)

public:
    // Upper case: QML reads them as UpdateViewModel.Available.
    enum class Status { Idle, Checking, Available, UpToDate, Downloading, ReadyToInstall, Error };
    Q_ENUM(Status)

    explicit UpdateViewModel(UpdateController& controller, QObject* parent = nullptr);

    Status status() const;
    // The offered build's name; empty without one.
    QString versionName() const;
    // 0.0 to 1.0; 0.0 while the length of the download is unknown.
    double progress() const;
    // The last failure's sentence; empty without one.
    QString errorMessage() const;

    Q_INVOKABLE void checkForUpdate();
    Q_INVOKABLE void downloadAndOpen();
    Q_INVOKABLE void dismiss();

signals:
    void stateChanged();
    void offered();

private:
    void onStateChanged();

    UpdateController& m_controller;
    Status m_status;
};

} // namespace zorvek
