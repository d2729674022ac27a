#pragma once

// A portable folder (Quor/, Profile/) in a temporary folder, a main window on
// it with scripted dialogs, and lookups of the window's parts by name.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <QObject>

#include "MainForm.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "quor/core/ProgramLayout.h"

namespace quor::test {

template <typename T> T* child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromUtf8(name));
    if (found == nullptr) {
        throw std::runtime_error(std::string("no child named ") + name);
    }
    return found;
}

class PortableFolder
{
public:
    PortableFolder()
    {
        std::filesystem::create_directories(m_dir / "Quor");
        std::filesystem::create_directories(m_dir / "Profile");
    }

    const std::filesystem::path& path() const { return m_dir.path(); }

    core::ProgramLayout layout() const { return core::ProgramLayout(m_dir.path()); }

private:
    TempDir m_dir;
};

// The window is made on demand so a test can prepare the folder first.
class WindowTest : public ::testing::Test
{
protected:
    app::TForm1& window()
    {
        if (!m_window) {
            m_window = std::make_unique<app::TForm1>(folder.layout(), dialogs);
        }
        return *m_window;
    }

    app::TForm1& shownWindow()
    {
        window().show();
        return *m_window;
    }

    // Shown, without the warning that a browser runs: another program on
    // this machine may run one, and the test is about something else.
    app::TForm1& openedWindow()
    {
        shownWindow();
        std::erase_if(dialogs.shown, [](const ShownDialog& d) {
            return d.text == "Please close all running browser instances before you continue!";
        });
        return *m_window;
    }

    template <typename T> T* part(const char* name) { return child<T>(window(), name); }

    PortableFolder folder;
    ScriptedDialogs dialogs;

private:
    std::unique_ptr<app::TForm1> m_window;
};

} // namespace quor::test
