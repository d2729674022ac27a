#pragma once

#include "TerminalProgress.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/core/Outcome.h"

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace quor::cli {

// The archive component as the command line drives it: the engine checked
// first, progress on a terminal, Ctrl-C turned into a clean cancel (a second
// Ctrl-C ends the process at once), and no questions asked: a missing volume
// fails the run.
class ArchiveSession
{
public:
    // phases: the progress labels, one per pass over the data.
    // Throws archive::EngineLoadError when the engine cannot be loaded.
    explicit ArchiveSession(std::vector<std::string> phases);
    ~ArchiveSession();
    ArchiveSession(const ArchiveSession&) = delete;
    ArchiveSession& operator=(const ArchiveSession&) = delete;
    ArchiveSession(ArchiveSession&&) = delete;
    ArchiveSession& operator=(ArchiveSession&&) = delete;

    archive::TSevenZip& zip() { return *m_zip; }

    // Prints the outcome's message (stdout on success, stderr otherwise) and
    // returns the exit code.
    int finish(const core::Outcome& outcome);

private:
    TerminalProgress m_progress;
    std::unique_ptr<archive::TSevenZip> m_zip;
    struct sigaction m_previousSigint
    {
    };
};

} // namespace quor::cli
