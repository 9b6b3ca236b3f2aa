#pragma once

#include "backupapplication.h"

#include <QtTest>

// Tests of code that reaches the application object through qApp run with a
// real BackupApplication as the process's application.
#define TOLVA_APP_TEST_MAIN(TestObject)                                                      \
    int main(int argc, char **argv)                                                          \
    {                                                                                        \
        BackupApplication application(argc, argv);                                           \
        TestObject test;                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                           \
        return QTest::qExec(&test, argc, argv);                                              \
    }
