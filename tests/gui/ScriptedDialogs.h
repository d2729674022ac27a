/*
 * Stands in for the window's UserDialogs so the GUI runs without a person. Each call appends a
 * ShownDialog to shown. question takes the front of answers, and both file dialogs take the front
 * of files, so each queue is consumed first in, first out. Tests fill the queues before acting and
 * inspect shown, texts() and last() afterwards. An empty queue records a non-fatal test failure
 * and gives No or Cancel, so the run goes on and reports the surprise.
 */
#pragma once

// The window's dialogs answered by script: every message is recorded, every
// question takes the next scripted answer, every file dialog the next name.

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "UserDialogs.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace quor::test {

// One recorded dialog; file dialogs store their title as caption and leave text empty.
struct ShownDialog
{
    enum class Kind
    {
        Information,
        Warning,
        Error,
        Question,
        OpenFile,
        SaveFile
    };
    Kind kind;
    QString caption;
    QString text;
};

class ScriptedDialogs final : public app::UserDialogs
{
public:
    std::vector<ShownDialog> shown;
    std::deque<bool> answers;  // for questions: true is Yes
    std::deque<QString> files; // for file dialogs: empty is Cancel

    void information(const QString& caption, const QString& text) override
    {
        shown.push_back({ShownDialog::Kind::Information, caption, text});
    }

    void warning(const QString& caption, const QString& text) override
    {
        shown.push_back({ShownDialog::Kind::Warning, caption, text});
    }

    void error(const QString& caption, const QString& text) override
    {
        shown.push_back({ShownDialog::Kind::Error, caption, text});
    }

    bool question(const QString& caption, const QString& text) override
    {
        shown.push_back({ShownDialog::Kind::Question, caption, text});
        // Running out of answers is a failure but still answers No, so the code under test follows
        // its refusal path.
        if (answers.empty()) {
            ADD_FAILURE() << "unscripted question: " << text.toStdString();
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::optional<QString> openFile(const QString& title, const QString&, const QString&) override
    {
        return nextFile(ShownDialog::Kind::OpenFile, title);
    }

    std::optional<QString>
    saveFile(const QString& title, const QString&, const QString&, const QString&) override
    {
        return nextFile(ShownDialog::Kind::SaveFile, title);
    }

    // The texts shown, in order, for readable failures.
    QStringList texts() const
    {
        QStringList all;
        for (const auto& d : shown) {
            all << d.text;
        }
        return all;
    }

    std::optional<ShownDialog> last() const
    {
        // Returns a copy, which stays valid after more dialogs are recorded.
        return shown.empty() ? std::nullopt : std::optional(shown.back());
    }

private:
    std::optional<QString> nextFile(ShownDialog::Kind kind, const QString& title)
    {
        // Recorded before the queue is checked, so even an unscripted file dialog appears in
        // shown.
        shown.push_back({kind, title, {}});
        if (files.empty()) {
            ADD_FAILURE() << "unscripted file dialog: " << title.toStdString();
            return std::nullopt;
        }
        const QString name = files.front();
        files.pop_front();
        // An empty scripted name stands for Cancel and becomes nullopt, like a dialog closed
        // without a choice.
        if (name.isEmpty()) {
            return std::nullopt;
        }
        return name;
    }
};

} // namespace quor::test
