#include "platform/graphics/DecoderModule.h"

#include "platform/graphics/DecoderTable.h"
#include "platform/graphics/Graphics.h"

#include <QFile>

#include <climits>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

// Defined where the decoders are linked into the binary; null in the
// program, which loads them.
#pragma weak vortane_decoder_table

// The module's name, and its folder relative to the executable's once
// installed; both fixed when the program is built.
#ifndef VORTANE_DECODER_MODULE_NAME
#define VORTANE_DECODER_MODULE_NAME "vortane-decoders.so"
#endif
#ifndef VORTANE_DECODER_MODULE_DIR
#define VORTANE_DECODER_MODULE_DIR "."
#endif

namespace {

QString LoadError(const QByteArray &path, const QString &why)
{
    return QStringLiteral("Impossible de charger les décodeurs %1 : %2").arg(QFile::decodeName(path), why);
}

// The executable this process runs, by the system's own link to it.
QByteArray ProgramPath()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
    return n > 0 && size_t(n) < sizeof path ? QByteArray(path, qsizetype(n)) : QByteArray();
}

struct TLoaded
{
    const TDecoderTable *Table = nullptr;
    QString Error;
};

TLoaded Load()
{
    TLoaded loaded;
    if (vortane_decoder_table) {
        loaded.Table = vortane_decoder_table();
    } else {
        const QByteArray program = ProgramPath();
        const QList<QByteArray> places = DecoderModulePlaces(program);
        loaded.Error = LoadError(places.isEmpty() ? QByteArray(VORTANE_DECODER_MODULE_NAME) : places.first(),
                                 QStringLiteral("fichier introuvable"));
        for (const QByteArray &place : places)
            if (::access(place.constData(), F_OK) == 0) {
                loaded.Table = OpenDecoderModule(place, &loaded.Error);
                break;
            }
    }
    return loaded;
}

const TLoaded &Loaded()
{
    static const TLoaded loaded = Load();
    return loaded;
}

} // namespace

void LoadOwnDecoders()
{
    Loaded();
}

const TDecoderTable *OwnDecoders(QString *error)
{
    const TLoaded &loaded = Loaded();
    if (!loaded.Table) {
        if (error)
            *error = loaded.Error;
        return nullptr;
    }
    static std::once_flag started;
    std::call_once(started, loaded.Table->Start);
    return loaded.Table;
}

const TDecoderTable *OpenDecoderModule(const QByteArray &path, QString *error)
{
    // Symbols bound on first call, as the libraries linked to the program
    // are: binding all of them now (the decoding libraries' too) costs each
    // helper's start about 0.6 ms. The program holds the whole library the
    // module calls into (the build makes sure of it), and a module of another
    // build is refused below, before it is asked to decode anything.
    void *module = ::dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        const char *why = ::dlerror();
        *error = LoadError(path, QString::fromLocal8Bit(why ? why : "dlopen"));
        return nullptr;
    }
    using TEntry = const TDecoderTable *(*)();
    const auto entry = reinterpret_cast<TEntry>(::dlsym(module, VORTANE_DECODER_TABLE_SYMBOL));
    const TDecoderTable *table = entry ? entry() : nullptr;
    if (!table || table->Version != DecoderTableVersion || table->GraphicSize != int(sizeof(TGraphic))) {
        *error = LoadError(path, QStringLiteral("module d'une autre version du programme"));
        return nullptr;
    }
    return table;
}

QList<QByteArray> DecoderModulePlaces(const QByteArray &program)
{
    const qsizetype slash = program.lastIndexOf('/');
    if (slash < 0)
        return {};
    const QByteArray folder = program.left(slash + 1);
    QList<QByteArray> places{folder + VORTANE_DECODER_MODULE_NAME};
    const QByteArray installed = folder + VORTANE_DECODER_MODULE_DIR "/" VORTANE_DECODER_MODULE_NAME;
    if (QByteArray(VORTANE_DECODER_MODULE_DIR) != ".")
        places.append(installed);
    return places;
}
