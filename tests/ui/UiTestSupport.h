// tests/ui/UiTestSupport.h — what the window suites share: answered platform dialogs, a clean
// library state, the windows created as the program creates them, and a way to act inside a
// modal dialog.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "core/Text.h"
#include "plot/PlotWindow.h"
#include "responses/FrequencyCurves.h"
#include "responses/ResponseBuffers.h"
#include "responses/TimeSimulation.h"
#include "storage/ConfigFile.h"
#include "formula/TransferTable.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/ProcessState.h"
#include "tests/support/ScriptedPrompt.h"
#include "ui/Application.h"
#include "ui/DesktopDialogs.h"
#include "ui/Main_QOR.h"

namespace qor::test {

// File and font dialogs answered by the test; every request is recorded.
struct AnsweredDialogs final : ui::DesktopDialogs {
    std::optional<QString> fileAnswer;
    std::optional<QFont> fontAnswer;
    std::vector<ui::FileRequest> openRequests;
    std::vector<ui::FileRequest> saveRequests;

    std::optional<QString> OpenFileName(QWidget*, const ui::FileRequest& request) override {
        openRequests.push_back(request);
        return fileAnswer;
    }
    std::optional<QString> SaveFileName(QWidget*, const ui::FileRequest& request) override {
        saveRequests.push_back(request);
        return fileAnswer;
    }
    std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return fontAnswer; }
};

// Every module of the library back at its start-up state, the capture sink installed.
inline void ResetLibraryState(CaptureSink& sink) {
    SetMessageSink(&sink);
    FreeAll();
    InitTransferTable();
    ResetProcessState();
    RealDigits = 5;
}

// The windows created as the program creates them, over a library at its start-up state, and the
// main window shown; false when it could not be shown.
inline bool OpenMainWindow(CaptureSink& sink, AnsweredDialogs& dialogs, ui::QorForms& forms, ui::TQOR*& w) {
    ResetLibraryState(sink);
    sink = CaptureSink{};
    dialogs = AnsweredDialogs{};
    forms = ui::CreateForms(dialogs);
    w = forms.qor.get();
    w->show();
    return QTest::qWaitForWindowExposed(w);
}

// The windows gone and the library's table and buffers back to empty.
inline void CloseMainWindow(ui::QorForms& forms) {
    forms = ui::QorForms{};
    FreeAll();
    InitTransferTable();
    SetMessageSink(nullptr);
}

// Runs `action` on the modal dialog as soon as one is shown (the caller then opens it). The
// timer is returned so that a test expecting no dialog can delete it afterwards.
inline QTimer* WhenModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
    return timer;
}

}  // namespace qor::test
