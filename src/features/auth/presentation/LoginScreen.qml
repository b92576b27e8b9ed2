import QtQuick
import Zorvek

// What the session gate shows while nobody is signed in: Google and Apple sign-in, the email
// form, and the way to the forgot-password page, which opens above this screen. The screen
// follows AuthController through its view model (loading disables the buttons; an error shows
// its banner) and never leaves by itself: on success the gate replaces it.
Rectangle {
    id: root

    required property AppContainer container
    property bool obscure: true

    // Validates both fields (messages under them) and, when both pass, starts the sign-in with
    // the email trimmed and the password as typed.
    function submit() {
        emailField.errorText = emailField.text.length === 0 ? "Email is required" : "";
        passwordField.errorText = passwordField.text.length === 0 ? "Password is required" : "";
        if (emailField.errorText.length > 0 || passwordField.errorText.length > 0)
            return;
        viewModel.signIn(emailField.text, passwordField.text);
    }

    function openForgotPassword() {
        forgotPasswordPage.active = true;
    }

    objectName: "loginScreen"
    color: AppTheme.light.background

    LoginViewModel {
        id: viewModel

        // The container's type lives in the core library, which the module's type description
        // does not cover; QML itself knows it (registered from the UI side).
        // qmllint disable type
        container: root.container
        // qmllint enable type
    }

    Item {
        id: loginPage

        anchors.fill: parent
        // Hidden, not destroyed, under the forgot-password page: what was typed stays.
        visible: !forgotPasswordPage.active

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
                    // Browser sign-in is not offered by AuthController yet; without an action
                    // the button stays disabled.
                    handler: null
                    locked: viewModel.loading
                }

                SocialButton {
                    objectName: "appleButton"
                    width: parent.width
                    text: "Continue with Apple"
                    mark: AppleIcon {}
                    handler: null
                    locked: viewModel.loading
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
                    visible: viewModel.hasError
                    message: viewModel.errorText
                }

                Column {
                    width: parent.width
                    spacing: 8

                    SubmitButton {
                        objectName: "loginButton"
                        width: parent.width
                        text: "Log in"
                        busy: viewModel.loading
                        onClicked: root.submit()
                    }

                    AppButton {
                        objectName: "forgotPasswordButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        variant: AppButton.Text
                        text: "Forgot password"
                        enabled: !viewModel.loading
                        onClicked: root.openForgotPassword()
                    }
                }
            }
        }
    }

    // The forgot-password page, above the login screen until it asks to be closed; closing
    // destroys it with its field and its request's state.
    Loader {
        id: forgotPasswordPage

        objectName: "forgotPasswordPage"
        anchors.fill: parent
        active: false
        sourceComponent: forgotPasswordComponent
    }

    // The page's properties come from the screen by its id (see ZorvekApp: Qt 6.4's Loader does
    // not create bound components).
    // qmllint disable unqualified
    Component {
        id: forgotPasswordComponent

        ForgotPasswordScreen {
            container: root.container
            onCloseRequested: forgotPasswordPage.active = false
        }
    }
    // qmllint enable unqualified
}
