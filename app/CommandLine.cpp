/*
 * Turns the raw arguments into a TCommandLine in a single pass from left to right. The first match
 * among the program's own options, Qt's options and plain names decides what happens to an
 * argument. Help, version and an unknown option fill in a text and a status and return at once;
 * the rest is gathered up to the end of the list. Nothing is printed or opened here, so the caller
 * has to act on Quit, Status, Out and Err.
 */
#include "app/CommandLine.h"

#include "app/Startup.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Qt's own options, which the application object takes out of the command
// line itself: those followed by a value, and those that stand alone. Qt
// accepts them with one dash or two.
constexpr std::array<std::string_view, 14> QtOptionsWithValue = {
    "-style",        "-stylesheet",     "-platform",    "-platformpluginpath", "-platformtheme",
    "-plugin",       "-qwindowgeometry", "-qwindowicon", "-qwindowtitle",       "-session",
    "-display",      "-geometry",       "-name",        "-title"};
constexpr std::array<std::string_view, 5> QtFlags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
// Qt's options written "-option=value".
constexpr std::array<std::string_view, 3> QtOptionsWithEquals = {"-style=", "-stylesheet=", "-qmljsdebugger="};

// The option as Qt reads it: "--platform" is "-platform".
std::string_view QtSpelling(const QByteArray &arg)
{
    // The view borrows the bytes of arg, so it must not outlive that QByteArray.
    std::string_view s(arg.constData(), size_t(arg.size()));
    // The length test leaves a bare "--" whole, while "--style=x" becomes "-style=x".
    if (s.size() > 2 && s[0] == '-' && s[1] == '-')
        s.remove_prefix(1);
    return s;
}

template <size_t N>
bool IsOneOf(std::string_view s, const std::array<std::string_view, N> &list)
{
    // The whole text has to match: "-style" is found, "-style=x" is not.
    return std::find(list.begin(), list.end(), s) != list.end();
}

template <size_t N>
bool StartsWithOneOf(std::string_view s, const std::array<std::string_view, N> &list)
{
    return std::any_of(list.begin(), list.end(), [&](std::string_view p) { return s.starts_with(p); });
}

} // namespace

QString VersionText()
{
    return QString::fromUtf8(ApplicationTitle);
}

QString UsageText()
{
    return QStringLiteral(
        "Utilisation : vortane [OPTION]... [DOSSIER | IMAGE]\n"
        "Parcourt les images d'un dossier en vignettes et les montre en diaporama.\n"
        "Avec un dossier, VORTANE l'ouvre ; avec une image, il ouvre son dossier.\n"
        "\n"
        "Options :\n"
        "  -h, --help              affiche cette aide et quitte\n"
        "      --version           affiche la version et quitte\n"
        "      --no-thumbnail-cache\n"
        "                          ne garde pas les vignettes sur le disque d'une\n"
        "                          fois sur l'autre\n"
        "      --                  la suite est un nom de dossier ou d'image, même\n"
        "                          s'il commence par « - »\n"
        "\n"
        "Les options communes des programmes Qt (-style, -platform, -reverse...)\n"
        "sont aussi acceptées.\n"
        "\n"
        "État de sortie : 0 si tout va bien, 2 pour une option inconnue.\n");
}

TCommandLine ParseCommandLine(const QList<QByteArray> &args)
{
    TCommandLine result;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray &arg = args.at(i);
        // A lone "-" and an empty argument count as names, and so does everything after "--".
        const bool isOption = !optionsEnded && arg.size() > 1 && arg.startsWith('-');
        if (!isOption) {
            // PathGiven, not an empty Path, tells whether a name came: an empty argument sets it
            // too and later names no longer replace it.
            if (!result.PathGiven) {
                result.Path = arg;
                result.PathGiven = true;
            }
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            // The first deciding argument wins: "--help --bogus" ends with status 0, "--bogus
            // --help" with status 2.
            result.Quit = true;
            result.Status = 0;
            result.Out = UsageText();
            return result;
        } else if (arg == "--version") {
            result.Quit = true;
            result.Status = 0;
            result.Out = VersionText() + QLatin1Char('\n');
            return result;
        } else if (arg == "--no-thumbnail-cache") {
            result.NoThumbnailCache = true;
        } else if (const std::string_view qt = QtSpelling(arg); IsOneOf(qt, QtOptionsWithValue)) {
            // For "-platform xcb" this lands on "xcb" and the loop's own step passes it; as the
            // last argument, the option simply ends the loop.
            ++i; // Qt takes the value that follows too.
        } else if (IsOneOf(qt, QtFlags) || StartsWithOneOf(qt, QtOptionsWithEquals)) {
            // Qt's alone.
        } else {
            // The message quotes the argument as typed, both dashes included, not the form from
            // QtSpelling.
            result.Quit = true;
            result.Status = 2;
            result.Err = QStringLiteral("vortane : option inconnue « %1 »\n"
                                        "Essayez « vortane --help » pour plus d'informations.\n")
                             .arg(QString::fromLocal8Bit(arg));
            return result;
        }
    }
    return result;
}
