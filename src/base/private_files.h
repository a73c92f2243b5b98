#pragma once
// The program's own folders and files are for the person who runs it only:
// folders 0700, files 0600. Existing ones from earlier builds are tightened
// when they are next opened.

#include <QString>

namespace quorvel {

// Creates the folder (and missing parents) and sets the folder itself to 0700.
// False when it cannot be created.
bool makePrivateFolder(const QString &path);

// Sets an existing file to 0600; a missing file is left missing.
void makePrivateFile(const QString &path);

} // namespace quorvel
