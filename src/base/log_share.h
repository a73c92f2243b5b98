#pragma once
// Export of the in-memory log for support: the lines go to "quorvel-logs.txt"
// in the user's documents folder, which is then handed to the share sheet.
//
// Linux has no share sheet; the default ShareSheet is a stand-in that opens the
// file's folder in the desktop's file manager. A real share facility is
// installed by passing another ShareSheet to shareLogFile.

#include <QString>

namespace quorvel {

class LogBuffer;

class ShareSheet
{
public:
    struct Result {
        bool ok = false;
        QString status; // e.g. "success" or "dismissed" when ok
        QString error;  // why the share failed when not ok
        QString folder; // the folder that could not be opened, when that failed
    };
    virtual ~ShareSheet() = default;
    virtual Result shareFile(const QString &filePath, const QString &subject) = 0;
};

// Opens the folder that holds the file in the desktop's file manager
// (xdg-open). Fails when no opener runs or the opener reports a failure.
class FolderShareSheet : public ShareSheet
{
public:
    Result shareFile(const QString &filePath, const QString &subject) override;
};

struct LogExport {
    ShareSheet *shareSheet = nullptr; // null: FolderShareSheet
    QString documentsDir;             // empty: the user's documents folder
    const LogBuffer *buffer = nullptr; // null: the process's log buffer
};

inline constexpr const char *kLogExportFileName = "quorvel-logs.txt";

// What the person who asked learns of a failed export: the page words it in
// their language.
struct LogShareFailure {
    QString error;  // what went wrong, in the system's words
    QString folder; // the folder that could not be opened, when that failed
    QString file;   // the written file; "" when it could not be written
};

// Writes the log file and shares it. True on success; any failure is logged as
// SEVERE "Failed to share logs" and gives false (the written file stays).
// failure, when given, receives what went wrong and where the written file is.
bool shareLogFile(const LogExport &options = {}, LogShareFailure *failure = nullptr);

} // namespace quorvel
