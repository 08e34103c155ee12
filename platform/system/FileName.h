// File names as the system stores them (bytes) and as the program holds
// them (QString), converted without loss in both directions.
//
// Linux file names are byte strings, most of them UTF-8. A name that is
// valid UTF-8 becomes the same QString as QString::fromUtf8 gives. A byte
// that is not part of a valid UTF-8 sequence becomes the lone surrogate
// U+DC80..U+DCFF that stands for it (0x80..0xFF), so that the exact bytes
// come back from EncodeFileName and the file can be opened again, while
// messages show the rest of the name readably. Qt's own conversions
// (QFile::encodeName and friends) turn such bytes into U+FFFD for good.
#pragma once

#include <QByteArray>
#include <QString>

// The name's bytes. Inverse of DecodeFileName for every byte string; a lone
// surrogate outside U+DC80..U+DCFF (never made by DecodeFileName) becomes
// the UTF-8 of U+FFFD.
QByteArray EncodeFileName(const QString &name);

// The name as the program holds it (see above).
QString DecodeFileName(const QByteArray &bytes);

// The name with every escaped byte shown as U+FFFD, for the status bar and
// messages.
QString DisplayFileName(const QString &name);

// The file system by the names' bytes, where Qt would lose bytes that are
// not UTF-8: the process's current folder, setting it, a path made absolute
// from it (joined, not cleaned), whether a path names anything (links
// followed) and whether it is a folder, and the path with its links resolved
// (empty when it names nothing).
QString CurrentFolder();
bool SetCurrentFolder(const QString &folder);
QString AbsolutePath(const QString &path);
bool PathExists(const QString &path);
bool IsFolder(const QString &path);
QString CanonicalPath(const QString &path);
