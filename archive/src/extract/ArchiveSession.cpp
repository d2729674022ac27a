#include "extract/ArchiveSession.h"

#include "streams/StreamReader.h"

namespace quor::archive {

ArchiveSession::ArchiveSession(TSevenZip::Impl& owner)
    : m_owner(owner)
{
    m_owner.inA->Close();
}

ArchiveSession::~ArchiveSession()
{
    close();
}

abi::HRESULT ArchiveSession::open(abi::IArchiveOpenCallback* callback)
{
    // The engine takes its own reference; ours goes at the end of this call.
    const auto reader = makeObject<TMyStreamReader>(&m_owner, m_owner.FSevenZipFileName, true);
    return m_owner.inA->Open(reader.get(), nullptr, callback);
}

void ArchiveSession::close()
{
    if (m_open) {
        m_open = false;
        m_owner.inA->Close();
    }
}

} // namespace quor::archive
