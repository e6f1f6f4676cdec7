#pragma once
// The dialogs of a windowless tool: each error and warning becomes a line
// "E<TAB>text" on standard output, for the test or script driving the tool;
// every question gets the answer the tool was made with, and nothing else
// is shown.

#include "core/dialogs.h"

#include <QString>
#include <cstdio>

class PrintedDialogs : public tx::Dialogs {
public:
    explicit PrintedDialogs(bool answer) : answer_(answer) {}

    void error(const QString& t) override {
        std::printf("E\t%s\n", QString(t).replace(u'\r', u' ').toUtf8().constData());
        std::fflush(stdout);
    }
    void warning(const QString& t) override { error(t); }
    void information(const QString&) override {}
    bool ask_yes_no(const QString&) override { return answer_; }
    tx::Answer ask_yes_no_cancel(const QString&) override { return answer_ ? tx::Answer::Yes : tx::Answer::Cancel; }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool, int) override { return {}; }
    QString save_file_name(const QString&, const QString&, const QString&, const QString&,
                           tx::OverwriteQuestion) override {
        return {};
    }
    QString choose_folder(const QString&, const QString&) override { return {}; }
    bool printer_setup(QPrinter&) override { return false; }
    bool run_modal(QDialog&) override { return false; }

private:
    bool answer_;
};
