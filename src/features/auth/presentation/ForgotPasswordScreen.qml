import QtQuick
import Zorvek

// The page that asks for a password-reset email, opened above the login screen. After a request
// succeeds it shows only the confirmation (the same whether or not the address has an account)
// and the way back; sending again means opening the page anew. It calls AuthRepository through
// its own view model and never touches the sign-in state.
Rectangle {
    id: root

    required property ForgotPasswordViewModel viewModel

    // Validates the trimmed email and, when it passes, sends the request.
    function submit() {
        const email = emailField.text.trim();
        if (email.length === 0)
            emailField.errorText = "Email is required";
        else if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email))
            emailField.errorText = "Enter a valid email address";
        else
            emailField.errorText = "";
        if (emailField.errorText.length > 0)
            return;
        root.viewModel.sendPasswordReset(emailField.text);
    }

    objectName: "forgotPasswordScreen"
    color: AppTheme.light.background

    // Clicks and wheel turns stop here rather than reaching the login screen below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    BrandingColumn {
        x: 20
        y: 20
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 2 * 72)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content

            anchors.centerIn: parent
            width: 458
            spacing: 16

            Text {
                objectName: "forgotPasswordHeading"
                width: parent.width
                text: "Forgot password"
                font: AppTheme.light.headlineSmall
                color: AppTheme.light.text
                horizontalAlignment: Text.AlignHCenter
            }

            Text {
                objectName: "forgotPasswordDescription"
                width: parent.width
                text: root.viewModel.sent ? "If an account exists for that email, we've sent instructions to reset your password" : "Enter the email address linked to your account and we'll send you instructions to reset your password"
                font: AppTheme.light.bodyMedium
                color: AppTheme.light.secondaryText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            // The form, in its own autofill context; gone once the request has succeeded.
            AppTextField {
                id: emailField

                objectName: "resetEmailField"
                width: parent.width
                visible: !root.viewModel.sent
                label: "Email"
                helperText: " "
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onAccepted: root.submit()
            }

            ErrorBanner {
                objectName: "resetError"
                width: parent.width
                visible: !root.viewModel.sent && root.viewModel.errorText.length > 0
                message: root.viewModel.errorText
            }

            Column {
                width: parent.width
                spacing: 8

                SubmitButton {
                    objectName: "sendInstructionsButton"
                    width: parent.width
                    visible: !root.viewModel.sent
                    text: "Send instructions"
                    busy: root.viewModel.busy
                    onClicked: root.submit()
                }

                AppButton {
                    objectName: "backToLoginButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: AppButton.Text
                    text: "Back to login"
                    onClicked: root.viewModel.close()
                }
            }
        }
    }
}
