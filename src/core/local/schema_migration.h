#pragma once

namespace zorvek {

class SqlConnection;

// Creation of a new file and the upgrade steps of older ones.
class SchemaMigration {
public:
    static constexpr int currentVersion = 5;

    // Reads the file's user version V and brings the schema to the current version: creation for
    // V = 0, every upgrade step from V on for 0 < V < 5. All steps and the new user version run in
    // one transaction, so a step that fails leaves the file exactly as it was (old tables, old
    // user version) and the next open simply tries again. A file marked with a higher version
    // (V > 5) gets no step, only its user version set to 5, with a warning line. Throws the
    // failing step's error; returns V.
    static int run(SqlConnection& connection);
};

} // namespace zorvek
