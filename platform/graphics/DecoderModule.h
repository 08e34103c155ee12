// Where the program finds the decoders kept out of its executable
// (DecoderTable.h): linked into the binary (the tests, the benchmarks, the
// fuzz targets), else in the decoder module, loaded once, on first need, from
// a place fixed by the executable's own location (beside it in the build
// tree; in its library folder once installed), never from the current folder
// or a path taken from the environment.
#pragma once

#include <QString>

struct TDecoderTable;

// The decoders' table loaded (the module, once), without their set-up: what a
// decoder helper does before its lockdown forbids opening files, while it
// has one thread.
void LoadOwnDecoders();

// The decoders' table, its one-time set-up done (TDecoderTable::Start); the
// first call loads the module, and the later ones return what it gave. Safe
// from any thread. nullptr when the module is missing or cannot be loaded,
// with why in *error (a message to show).
const TDecoderTable *OwnDecoders(QString *error = nullptr);

// Loads the module at path and takes its table (without its set-up); nullptr
// with why in *error when the file is missing, cannot be loaded or is of
// another build. The module stays loaded.
const TDecoderTable *OpenDecoderModule(const QByteArray &path, QString *error);

// The module's paths to try for the executable at program, in order.
QList<QByteArray> DecoderModulePlaces(const QByteArray &program);
