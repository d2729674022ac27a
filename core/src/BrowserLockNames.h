#pragma once

#include "quor/archive/SevenZipArchive.h"

namespace quor::core {

// The running browser's lock entries: they name this machine's live process,
// so a backup never stores them and a restore never writes them.
inline archive::TWideStringArray browserLockNames()
{
    return {L"SingletonLock", L"SingletonSocket", L"SingletonCookie", L"lockfile"};
}

} // namespace quor::core
