// The main window of a started program, shared by the tests of its parts:
// made once for a suite, with the handlers traced and the questions
// answered "no".
#pragma once

#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/ExtCtrls.h"

#include <QApplication>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class MainWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InitApplication();
        CreateForms();
        PrincipalForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(PrincipalForm));
    }

    static void TearDownTestSuite()
    {
        DestroyForms();
    }

    void SetUp() override
    {
        F = PrincipalForm;
        if (!F->isVisible()) {
            F->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
        }
        F->Notebook1->setCurrentIndex(0);
        Trace.clear();
        F->HandlerTrace = [this](const char *name) {
            Trace.push_back(name);
            return false;
        };
        F->ShowModalHook = nullptr;
        MessageDlgResponder = [this](QMessageBox &) {
            ++Questions;
            return mrNo;
        };
        Questions = 0;
    }

    void TearDown() override
    {
        F->HandlerTrace = nullptr;
        F->ShowModalHook = nullptr;
        MessageDlgResponder = nullptr;
    }

    // Gives the thumbnail area a tall content so that it can scroll.
    QScrollBar *ScrollableArea()
    {
        auto *content = new QWidget;
        content->setFixedSize(960, 161 * 20);
        F->ScrollBox1->setWidget(content);
        QApplication::processEvents();
        return F->ScrollBox1->verticalScrollBar();
    }

    TPrincipalForm *F = nullptr;
    std::vector<std::string> Trace;
    int Questions = 0;
};
