#pragma once
// Test doubles of the platform layer: they answer from a script and record
// what the program showed.

#include "core/devices.h"
#include "core/dialogs.h"

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace tx::test {

enum class BoxKind { Error, Warning, Information, YesNo, YesNoCancel, Input, SaveFile, Folder, PrinterSetup, Modal };

struct ShownBox {
    BoxKind kind;
    QString text;    // message text, or the input box's label
    QString caption; // the input box's caption, or the modal form's object name
    bool masked = false;
    int max_length = 0; // the input box's typing limit
    bool dialog_asks_overwrite = false; // a save dialog that asks before replacing a file
};

class ScriptedDialogs : public Dialogs {
public:
    // Answers, consumed in order by the calls that need one. A question with no
    // scripted answer gets No (Cancel), an input box is cancelled, a file
    // dialog cancelled, a modal form rejected.
    std::deque<Answer> answers;
    std::deque<std::optional<QString>> inputs;
    std::deque<QString> file_names;
    // A modal form is handed to the next handler, which drives it and returns
    // whether it was accepted.
    std::deque<std::function<bool(QDialog&)>> modal_handlers;

    std::vector<ShownBox> shown;

    void error(const QString& text) override { shown.push_back({BoxKind::Error, text, {}}); }
    void warning(const QString& text) override { shown.push_back({BoxKind::Warning, text, {}}); }
    void information(const QString& text) override { shown.push_back({BoxKind::Information, text, {}}); }
    bool ask_yes_no(const QString& text) override {
        shown.push_back({BoxKind::YesNo, text, {}});
        return next_answer(Answer::No) == Answer::Yes;
    }
    Answer ask_yes_no_cancel(const QString& text) override {
        shown.push_back({BoxKind::YesNoCancel, text, {}});
        return next_answer(Answer::Cancel);
    }
    std::optional<QString> input(const QString& caption, const QString& label, const QString& initial,
                                 bool masked, int max_length) override {
        shown.push_back({BoxKind::Input, label, caption, masked, max_length});
        last_input_initial = initial;
        if (inputs.empty())
            return std::nullopt;
        auto v = inputs.front();
        inputs.pop_front();
        // Typing stops at the limit, as in the real box.
        if (v && max_length > 0)
            v = v->left(max_length);
        return v;
    }
    QString save_file_name(const QString& caption, const QString&, const QString& suggested, const QString&,
                           OverwriteQuestion overwrite) override {
        shown.push_back({BoxKind::SaveFile, suggested, caption, false, 0,
                         overwrite == OverwriteQuestion::in_dialog});
        return pop_file();
    }
    QString choose_folder(const QString& caption, const QString& start) override {
        shown.push_back({BoxKind::Folder, start, caption});
        return pop_file();
    }
    bool printer_setup(QPrinter&) override {
        shown.push_back({BoxKind::PrinterSetup, {}, {}});
        return next_answer(Answer::Ok) == Answer::Ok;
    }
    bool run_modal(QDialog& form) override {
        shown.push_back({BoxKind::Modal, {}, form.objectName()});
        if (modal_handlers.empty())
            return false;
        auto h = std::move(modal_handlers.front());
        modal_handlers.pop_front();
        return h(form);
    }

    // Texts of the boxes of one kind, in order.
    QStringList texts(BoxKind kind) const {
        QStringList r;
        for (const auto& b : shown)
            if (b.kind == kind)
                r << b.text;
        return r;
    }
    QStringList errors() const { return texts(BoxKind::Error); }
    QString last_text() const { return shown.empty() ? QString() : shown.back().text; }

    QString last_input_initial;

private:
    Answer next_answer(Answer fallback) {
        if (answers.empty())
            return fallback;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    QString pop_file() {
        if (file_names.empty())
            return {};
        auto f = file_names.front();
        file_names.pop_front();
        return f;
    }
};

class FakeClipboard : public Clipboard {
public:
    QString content;
    void set_text(const QString& text) override { content = text; }
    QString text() const override { return content; }
};

class FakeSound : public Sound {
public:
    int beeps = 0;
    int critical = 0;
    void beep() override { ++beeps; }
    void critical_stop() override { ++critical; }
};

} // namespace tx::test
