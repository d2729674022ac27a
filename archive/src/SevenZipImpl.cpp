/*
 * Defines Impl's construction and the helpers that route errors and events to the owning
 * TSevenZip. Construction loads the engine and asks it for both the 7z reader and the 7z writer,
 * throwing if either is absent. Each fire function calls the matching handler on self only when
 * one is set, so with no handler the event is dropped. Handlers receive self as the sender, and
 * some receive references they may change, such as names and the overwrite choice.
 */
#include "SevenZipImpl.h"

#include <algorithm>

namespace quor::archive {

TSevenZip::Impl::Impl(TSevenZip& owner)
    : self(owner)
    , engine(Engine::load())
    , inA(engine->createObject<abi::IInArchive>(abi::CLSID_Format7z))
    , outA(engine->createObject<abi::IOutArchive>(abi::CLSID_Format7z))
{
    // Both are required because Add uses outA and Extract and List use inA. An engine lacking
    // either fails here rather than on first use.
    if (!inA || !outA) {
        throw EngineLoadError("The 7-Zip engine " + engine->path() +
                              " does not provide the 7z format handler");
    }
}

void TSevenZip::Impl::reportError(std::int32_t code, const std::wstring& filename)
{
    // The code is stored even without an OnMessage handler, so ErrCode always reflects the last
    // reported error.
    FErrCode = code;
    if (self.OnMessage) {
        self.OnMessage(self, code, ErrorMessage(code), filename);
    }
}

bool TSevenZip::Impl::isExcludedName(const std::wstring& name) const
{
    // An exact, case-sensitive match on the whole name.
    return std::find(FExcludedNames.begin(), FExcludedNames.end(), name) != FExcludedNames.end();
}

void TSevenZip::Impl::rethrowPending()
{
    // exchange empties the slot before rethrowing, so the next run starts without a stale
    // exception.
    if (auto pending = std::exchange(pendingException, nullptr)) {
        std::rethrow_exception(pending);
    }
}

void TSevenZip::Impl::firePreProgress(std::int64_t maxProgress)
{
    if (self.OnPreProgress) {
        self.OnPreProgress(self, maxProgress);
    }
}

void TSevenZip::Impl::fireProgress(const std::wstring& filename,
                                   std::int64_t filePosArc,
                                   std::int64_t filePosFile)
{
    if (self.OnProgress) {
        self.OnProgress(self, filename, filePosArc, filePosFile);
    }
}

void TSevenZip::Impl::fireAddfile(const std::wstring& filename, std::int64_t filesize)
{
    if (self.OnAddfile) {
        self.OnAddfile(self, filename, filesize);
    }
}

void TSevenZip::Impl::fireExtractfile(const std::wstring& filename, std::int64_t filesize)
{
    if (self.OnExtractfile) {
        self.OnExtractfile(self, filename, filesize);
    }
}

// The name is passed by reference so the handler can rename the entry in place.
void TSevenZip::Impl::fireSetAddName(std::uint32_t fileIndex, std::wstring& name)
{
    if (self.OnSetAddName) {
        self.OnSetAddName(self, fileIndex, name);
    }
}

void TSevenZip::Impl::fireSetExtractName(std::uint32_t fileIndex, std::wstring& name)
{
    if (self.OnSetExtractName) {
        self.OnSetExtractName(self, fileIndex, name);
    }
}

void TSevenZip::Impl::fireExtractOverwrite(const std::wstring& fileName, bool& doOverwrite)
{
    if (self.OnExtractOverwrite) {
        self.OnExtractOverwrite(self, fileName, doOverwrite);
    }
}

} // namespace quor::archive
