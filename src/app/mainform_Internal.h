// What the parts of the frame window share (mainform*.cpp only).
#pragma once

#include <QFileInfo>
#include <QString>
#include <filesystem>

namespace lumaro::mainform {

inline QString FileNamePart(const QString& path) {
  return QFileInfo(path).fileName();
}
inline QString FileNamePart(const std::filesystem::path& path) {
  return QString::fromStdString(path.filename().string());
}
inline std::filesystem::path ToPath(const QString& s) {
  return std::filesystem::path(s.toStdString());
}

}  // namespace lumaro::mainform
