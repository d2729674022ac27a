#include "SevenZipImpl.h"

namespace quor::archive {

std::int32_t TSevenZip::Add() { return -1; }

} // namespace quor::archive
