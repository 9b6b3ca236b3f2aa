#pragma once

// What the benchmarks share: the trees they build and the way they run the
// peer tools.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <random>

constexpr int smallFiles = 20000;
constexpr int smallFilesPerFolder = 1000; // in each of d00 to d19
constexpr int largeFiles = 4;
constexpr qint64 largeFileSize = qint64(256) << 20;
constexpr qint64 sparseFileSize = qint64(5) << 30;

// The peers run as a user would run them: without umockdev's preload.
QProcessEnvironment plainEnvironment();

bool runProcess(const QProcessEnvironment &environment, const QString &program, const QStringList &arguments,
                QByteArray *output = nullptr);
bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);

// A fresh image of bytes made by mkfs (the program and its options; the
// image comes last) and loop-mounted at dir by mounter: its loop device, or
// an empty one.
QByteArray mountFreshImage(const QStringList &mkfs, const QString &mounter, const QString &dir, quint64 bytes);
// Unmounts it and removes its image.
void unmountImage(const QString &dir, const QByteArray &device);

// Starts this program again, with argv, under umockdev-wrapper; returns
// only when that cannot be done, having said so.
void startUnderWrapper(int argc, char **argv);

void writeRandomFile(const QString &path, qint64 size, std::mt19937_64 &random);
// 20 folders of 10 folders of 100 files of 1 to 16 KiB; its bytes.
qint64 buildSmallTree(const QString &root);
// Four files of 256 MiB; their bytes.
qint64 buildLargeTree(const QString &root);
// A sparse file of 5 GiB holding three blocks of data; false when it cannot
// be written.
bool writeSparseFile(const QString &path);
