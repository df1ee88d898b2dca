#pragma once

#include <QStringList>

#include <cstdio>

namespace zelvarin {

// zelvarin-cli vendor MAC...: the maker behind each MAC, from the IEEE registries.
int RunCliVendor(const QStringList& args, std::FILE* out, std::FILE* err);

}  // namespace zelvarin
