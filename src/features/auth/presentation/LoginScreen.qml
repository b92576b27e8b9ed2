import QtQuick
import Zorvek

// What the session gate shows while nobody is signed in: Google and Apple sign-in, the email
// form, and the way to the forgot-password page, which opens above this screen. The screen
// follows AuthController through its view model (loading disables the buttons; an error shows
// its banner) and never leaves by itself: on success the gate replaces it.
Rectangle {
    id: root

    required property LoginViewModel viewModel
    property bool obscure: true

    // Validates both fields (messages under them) and, when both pass, starts the sign-in with
    // the email trimmed and the password as typed.
    function submit() {
        emailField.errorText = emailField.text.length === 0 ? "Email is required" : "";
        passwordField.errorText = passwordField.text.length === 0 ? "Password is required" : "";
        if (emailField.errorText.length > 0 || passwordField.errorText.length > 0)
            return;
        root.viewModel.signIn(emailField.text, passwordField.text);
    }

    objectName: "loginScreen"
    color: AppTheme.light.background

    Item {
        id: loginPage

        anchors.fill: parent
        // Hidden, not destroyed, under the forgot-password page: what was typed stays.
        visible: root.viewModel.forgotPassword === null

        BrandingColumn {
            x: 20
            y: 20
        }

        Flickable {
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(height, form.implicitHeight + 2 * 72)
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: form

                objectName: "loginForm"
                anchors.centerIn: parent
                width: 458
                spacing: 16

                Text {
                    objectName: "loginHeading"
                    width: parent.width
                    text: "Log in"
                    font: AppTheme.light.headlineSmall
                    color: AppTheme.light.text
                    horizontalAlignment: Text.AlignHCenter
                }

                SocialButton {
                    objectName: "googleButton"
                    width: parent.width
                    text: "Continue with Google"
                    mark: GoogleIcon {}
                    handler: () => root.viewModel.signInWithGoogle()
                    busy: root.viewModel.googleBusy
                    locked: root.viewModel.loading
                }

                SocialButton {
                    objectName: "appleButton"
                    width: parent.width
                    text: "Continue with Apple"
                    mark: AppleIcon {}
                    handler: () => root.viewModel.signInWithApple()
                    busy: root.viewModel.appleBusy
                    locked: root.viewModel.loading
                }

                OrDivider {
                    objectName: "orDivider"
                    width: parent.width
                }

                // The email form. Qt Quick has no autofill groups or hints; the input method
                // hints below are what the platform is told about each field.
                Column {
                    width: parent.width
                    spacing: 8

                    AppTextField {
                        id: emailField

                        objectName: "emailField"
                        width: parent.width
                        label: "Email"
                        helperText: " "
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        onAccepted: passwordField.forceActiveFocus()
                    }

                    AppTextField {
                        id: passwordField

                        objectName: "passwordField"
                        width: parent.width
                        label: "Password"
                        helperText: " "
                        echoMode: root.obscure ? TextInput.Password : TextInput.Normal
                        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
                        rightPadding: AppTheme.light.fieldHorizontalPadding + obscureToggle.width
                        onAccepted: root.submit()

                        AppIconButton {
                            id: obscureToggle

                            objectName: "obscureToggle"
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            y: (passwordField.height - passwordField._errorArea - height) / 2
                            iconName: root.obscure ? "eye" : "eye-off"
                            iconColor: AppTheme.light.secondaryText
                            focusPolicy: Qt.NoFocus
                            onClicked: root.obscure = !root.obscure
                        }
                    }
                }

                ErrorBanner {
                    objectName: "loginError"
                    width: parent.width
                    visible: root.viewModel.hasError
                    message: root.viewModel.errorText
                }

                Column {
                    width: parent.width
                    spacing: 8

                    SubmitButton {
                        objectName: "loginButton"
                        width: parent.width
                        text: "Log in"
                        busy: root.viewModel.loading
                        onClicked: root.submit()
                    }

                    AppButton {
                        objectName: "forgotPasswordButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        variant: AppButton.Text
                        text: "Forgot password"
                        enabled: !root.viewModel.loading
                        onClicked: root.viewModel.openForgotPassword()
                    }
                }
            }
        }
    }

    // The forgot-password page, above the login screen while its view model exists; closing it
    // destroys the page with its field and its request's state.
    Repeater {
        objectName: "forgotPasswordPage"
        model: root.viewModel.forgotPassword ? [root.viewModel.forgotPassword] : []

        delegate: ForgotPasswordScreen {
            required property ForgotPasswordViewModel modelData

            anchors.fill: parent
            viewModel: modelData
        }
    }
}
