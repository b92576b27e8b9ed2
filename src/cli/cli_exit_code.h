#pragma once

namespace zorvek {

// What zorvek-uploader-cli exits with; scripts tell outcomes apart by these.
struct CliExitCode {
    static constexpr int success = 0;       // done; every photo uploaded
    static constexpr int failed = 1;        // some photos (or the call the command made) failed
    static constexpr int usage = 2;         // bad arguments or configuration
    static constexpr int notSignedIn = 3;   // no session, or the sign-in was refused
    static constexpr int otherInstance = 4; // the window or another command line is running
};

} // namespace zorvek
