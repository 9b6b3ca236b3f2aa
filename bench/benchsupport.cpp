/*
 * Gives the benchmarks their shared helpers: external tools run and checked for a clean exit, loop
 * images made, attached and mounted, and trees filled with random bytes from fixed seeds, so each
 * run writes the same sizes. mountFreshImage returns the loop device that unmountImage later
 * detaches.
 */
#include "benchsupport.h"

#include "modelledusbdisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

// The peers run as a user would run them: without umockdev's preload.
QProcessEnvironment plainEnvironment()
{
    return ModelledUsbDisk::environmentWithoutPreload();
}

bool runProcess(const QProcessEnvironment &environment, const QString &program,
                const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // When no output is wanted, standard output goes to the null device instead of being
    // collected.
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // Success needs a normal exit with code 0; a failed start, a crash or a nonzero code returns
    // false, and -1 waits without a time limit.
    const bool ran = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput().trimmed();
    if (!ran)
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
    return ran;
}

bool runTool(const QString &program, const QStringList &arguments, QByteArray *output)
{
    return runProcess(plainEnvironment(), program, arguments, output);
}


void startUnderWrapper(int argc, char **argv)
{
    std::vector<char *> arguments{const_cast<char *>("umockdev-wrapper")};
    arguments.insert(arguments.end(), argv, argv + argc);
    // execvp needs the argument list ended by a null pointer.
    arguments.push_back(nullptr);
    ::execvp("umockdev-wrapper", arguments.data());
    std::fprintf(stderr, "cannot start umockdev-wrapper (package umockdev)\n");
}

QByteArray mountFreshImage(const QStringList &mkfs, const QString &mounter, const QString &dir, quint64 bytes)
{
    // The image sits beside dir: for dir /tmp/v it is /tmp/v.img.
    const QString image = dir + QStringLiteral(".img");
    QDir().mkpath(dir);
    // The old image is removed so that truncate makes an empty file of exactly bytes.
    QFile::remove(image);
    QByteArray device;
    if (!runTool(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(bytes), image})
        || !runTool(mkfs.first(), mkfs.mid(1) + QStringList{image})
        || !runTool(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image}, &device))
        return {};
    // A failed mount detaches the loop device, so no attachment outlives the call.
    if (!runTool(mounter, {QString::fromLocal8Bit(device), dir})) {
        runTool(QStringLiteral("losetup"), {QStringLiteral("-d"), QString::fromLocal8Bit(device)});
        return {};
    }
    return device;
}

void unmountImage(const QString &dir, const QByteArray &device)
{
    runTool(QStringLiteral("umount"), {dir});
    runTool(QStringLiteral("losetup"), {QStringLiteral("-d"), QString::fromLocal8Bit(device)});
    QFile::remove(dir + QStringLiteral(".img"));
}

void writeRandomFile(const QString &path, qint64 size, std::mt19937_64 &random)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        auto *words = reinterpret_cast<quint64 *>(chunk.data());
        for (size_t i = 0; i < size_t(chunk.size()) / sizeof(quint64); ++i)
            words[i] = random();
        // Each round refills the 1 MiB chunk with fresh random words and writes at most what is
        // left: 2.5 MiB is written as 1, 1 and 0.5 MiB.
        const qint64 part = qMin<qint64>(left, chunk.size());
        file.write(chunk.constData(), part);
        left -= part;
    }
}

// 20 folders of 10 folders of 100 files of 1 to 16 KiB.
qint64 buildSmallTree(const QString &root)
{
    std::mt19937_64 random(1);
    std::uniform_int_distribution<qint64> sizes(1024, 16384);
    qint64 total = 0;
    for (int i = 0; i < smallFiles; ++i) {
        // File i lands in d(i/1000)/e(i/100 mod 10) as f(i mod 100): i = 12345 gives
        // d12/e3/f45.dat.
        const QString folder = root + QStringLiteral("/d%1/e%2")
                                          .arg(i / smallFilesPerFolder, 2, 10, QLatin1Char('0'))
                                          .arg(i / 100 % 10);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        const qint64 size = sizes(random);
        writeRandomFile(folder + QStringLiteral("/f%1.dat").arg(i % 100), size, random);
        total += size;
    }
    return total;
}

qint64 buildLargeTree(const QString &root)
{
    std::mt19937_64 random(2);
    QDir().mkpath(root);
    for (int i = 0; i < largeFiles; ++i)
        writeRandomFile(root + QStringLiteral("/large%1.bin").arg(i), largeFileSize, random);
    return largeFiles * largeFileSize;
}

bool writeSparseFile(const QString &path)
{
    QFile file(path);
    // Resizing sets the 5 GiB length without writing data, leaving holes.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(sparseFileSize))
        return false;
    // The three blocks sit at the start, at 1 GiB and in the last 4 KiB, which ends exactly at 5
    // GiB.
    for (const qint64 at : {qint64(0), qint64(1) << 30, sparseFileSize - 4096}) {
        if (!file.seek(at) || file.write(QByteArray(4096, 'x')) != 4096)
            return false;
    }
    return true;
}
