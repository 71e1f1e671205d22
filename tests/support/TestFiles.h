#pragma once

#include <QByteArray>
#include <QString>

// The whole content of a file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString &path);

// Replaces the file's content; false when it cannot be opened or written whole.
[[nodiscard]] bool WriteFileBytes(const QString &path, const QByteArray &bytes);
