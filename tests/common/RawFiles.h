#pragma once

// Files made and removed by their names' own bytes (see PathBytes), for names
// that are not UTF-8: Qt's file classes would reach another name, or none.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <QString>

#include "base/FileNames.h"

namespace zelvora::fakes {

// Creates an empty file at `path`; false when it cannot.
inline bool MakeFile(const QString& path)
{
    FILE* f = std::fopen(PathBytes(path).constData(), "wb");
    return f && std::fclose(f) == 0;
}

// Removes `path` and all it holds. QTemporaryDir cannot remove a name that is
// not UTF-8, and would leave the whole folder behind.
inline void RemoveTree(const QString& path)
{
    std::error_code error;
    std::filesystem::remove_all(PathBytes(path).toStdString(), error);
}

} // namespace zelvora::fakes
