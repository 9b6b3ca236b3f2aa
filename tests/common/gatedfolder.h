#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

// A folder (served by the gatedfs helper) holding one file, held.bin, or
// one folder named heldIn that holds it: while the gate is closed, listing a
// folder and reading the file wait, so a sizing walk or a copy that reaches
// it stays in the middle until the test opens the gate. It is mounted on a
// folder of its own, or on mountAt. With changes the file changes while it
// is read, at the first changes opens (-1: at every open); its bytes are
// then all changedByte(the number of changes so far).
class GatedFolder
{
public:
    explicit GatedFolder(qint64 heldSize = 1 << 20, const QString &mountAt = QString(),
                         const QString &heldIn = QString(), int changes = 0)
        : heldIn(heldIn)
    {
        folder = mountAt.isEmpty() ? work.filePath(QStringLiteral("gated")) : mountAt;
        gateFile = work.filePath(QStringLiteral("gate"));
        QDir().mkpath(folder);
        close();
        struct stat before {};
        ::stat(QFile::encodeName(folder).constData(), &before);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The helper must see the real /dev/fuse, not a device testbed.
        environment.remove(QStringLiteral("LD_PRELOAD"));
        server.setProcessEnvironment(environment);
        server.start(QStringLiteral(TOLVA_GATEDFS),
                     {folder, gateFile, QString::number(heldSize), heldIn, QString::number(changes)});
        if (!server.waitForStarted()) {
            unavailable = QStringLiteral("gatedfs did not start");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        struct stat now {};
        while (clock.elapsed() < 5000) {
            if (::stat(QFile::encodeName(folder).constData(), &now) == 0 && now.st_dev != before.st_dev)
                return;
            if (server.state() == QProcess::NotRunning)
                break;
            QThread::msleep(10);
        }
        unavailable = QStringLiteral("cannot mount a FUSE folder here: ")
            + QString::fromLocal8Bit(server.readAllStandardError());
    }

    ~GatedFolder()
    {
        open();
        if (unavailable.isEmpty())
            QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), folder});
        server.waitForFinished(5000);
    }

    static char changedByte(int changes) { return char('g' + changes); }

    QString path() const { return folder; }
    // The folder that holds held.bin.
    QString heldFolder() const { return heldIn.isEmpty() ? folder : folder + QLatin1Char('/') + heldIn; }
    QString heldFile() const { return heldFolder() + QLatin1String("/held.bin"); }
    void close()
    {
        QFile gate(gateFile);
        gate.open(QIODevice::WriteOnly);
    }
    void open() { QFile::remove(gateFile); }

    QString unavailable;

private:
    QTemporaryDir work;
    const QString heldIn;
    QString folder;
    QString gateFile;
    QProcess server;
};

#define REQUIRE_GATED_FOLDER(gated)                                                         \
    do {                                                                                    \
        if (!(gated).unavailable.isEmpty())                                                 \
            QSKIP(qPrintable((gated).unavailable));                                         \
    } while (false)
