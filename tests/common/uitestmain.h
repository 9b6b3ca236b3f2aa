#pragma once

#include "backupapplication.h"
#include "startup.h"
#include "tolvastyle.h"

#include <QTest>

// The screens need the program's application object and its style.
#define TOLVA_UI_TEST_MAIN(TestClass)                 \
    int main(int argc, char **argv)                   \
    {                                                 \
        BackupApplication app(argc, argv);            \
        QApplication::setStyle(new tolvastyle);       \
        installScreens(app);                          \
        TestClass tc;                                 \
        return QTest::qExec(&tc, argc, argv);         \
    }
