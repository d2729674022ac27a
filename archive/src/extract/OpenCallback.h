#pragma once

// TMyArchiveOpenCallback: answers the engine while it opens an archive, and
// gives it the password when the archive's headers are encrypted.

#include <cstdint>
#include <string>

#include "SevenZipImpl.h"
#include "abi/Archive.h"
#include "com/InterfacedObject.h"

namespace quor::archive {

// Hands the engine a copy of password; S_FALSE when there is none.
abi::HRESULT handOverPassword(const Engine& engine, const std::wstring& password, abi::BSTR* out);

class TMyArchiveOpenCallback final
    : public TInterfacedObject<abi::IArchiveOpenCallback, abi::ICryptoGetTextPassword>
{
public:
    explicit TMyArchiveOpenCallback(TSevenZip::Impl& owner)
        : FSevenzip(owner)
        , FPassword(owner.FPassword)
    {}

    abi::HRESULT SetTotal(const std::uint64_t* files, const std::uint64_t* bytes) noexcept override;
    abi::HRESULT SetCompleted(const std::uint64_t* files,
                              const std::uint64_t* bytes) noexcept override;
    abi::HRESULT CryptoGetTextPassword(abi::BSTR* password) noexcept override;

    // The engine asked for a password: the archive's headers are encrypted.
    bool passwordAsked() const { return m_passwordAsked; }

private:
    ~TMyArchiveOpenCallback() override = default;

    TSevenZip::Impl& FSevenzip;
    std::wstring FPassword;
    bool m_passwordAsked = false;
};

} // namespace quor::archive
