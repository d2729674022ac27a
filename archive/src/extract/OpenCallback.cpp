/*
 * Answers the engine's callbacks while an archive opens: progress reports are accepted and
 * ignored, and a password request is recorded and answered from the password copied at
 * construction.
 */
#include "extract/OpenCallback.h"

namespace quor::archive {

abi::HRESULT handOverPassword(const Engine& engine, const std::wstring& password, abi::BSTR* out)
{
    // A null out pointer is rejected before anything is written through it.
    if (out == nullptr) {
        return abi::E_INVALIDARG;
    }
    *out = nullptr;
    if (password.empty()) {
        return abi::S_FALSE;
    }
    *out = engine.allocString(password);
    return abi::S_OK;
}

abi::HRESULT TMyArchiveOpenCallback::SetTotal(const std::uint64_t* /*files*/,
                                              const std::uint64_t* /*bytes*/) noexcept
{
    return abi::S_OK;
}

abi::HRESULT TMyArchiveOpenCallback::SetCompleted(const std::uint64_t* /*files*/,
                                                  const std::uint64_t* /*bytes*/) noexcept
{
    return abi::S_OK;
}

abi::HRESULT TMyArchiveOpenCallback::CryptoGetTextPassword(abi::BSTR* password) noexcept
{
    return FSevenzip.guarded([&] {
        // Set before answering, so a request counts as asked even when no password is held.
        m_passwordAsked = true;
        return handOverPassword(*FSevenzip.engine, FPassword, password);
    });
}

} // namespace quor::archive
