/*
 * Converts between Qt strings and filesystem paths using QFile's local file-name encoding; wide
 * strings go through QString.
 */
#include "FilePaths.h"

#include <QFile>

namespace quor::app {

std::filesystem::path toPath(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

QString toQString(const std::filesystem::path& path)
{
    return QFile::decodeName(path.c_str());
}

std::filesystem::path toPath(const std::wstring& name)
{
    return toPath(QString::fromStdWString(name));
}

} // namespace quor::app
