// Checks the main window's command line before anything starts.
#include "app/command_line.h"

#include "media/rtc/encoder_profiles.h"

#include <optional>

namespace quorvel {

namespace {

// Qt's own options (QGuiApplication reads and removes them), each with
// whether it takes a value; Qt accepts them with one dash or two.
struct QtOption {
    const char *name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},  {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"display", true},   {"geometry", true},           {"name", true},          {"title", true},
    {"visual", true},    {"style", true},              {"stylesheet", true},    {"reverse", false},
    {"nograb", false},   {"dograb", false},            {"sync", false},
    {"qmljsdebugger", false}, // its value follows "=" in the same argument
};

// The option's Qt entry, or none; "-name=value" names the option "name".
const QtOption *qtOption(const QString &argument)
{
    const QString name = argument.mid(argument.startsWith(u"--") ? 2 : 1);
    const QString bare = name.section(u'=', 0, 0);
    for (const QtOption &option : kQtOptions) {
        if (bare == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

CommandLineCheck refused(const QString &message) { return {false, message}; }

// Steps over the Qt option at i and its value; refused when the argument is
// no Qt option or its value is missing.
CommandLineCheck stepOverQtOption(const QStringList &arguments, qsizetype &i)
{
    const QString &argument = arguments.at(i);
    const QtOption *option = argument.startsWith(u'-') ? qtOption(argument) : nullptr;
    if (!option)
        return refused(QStringLiteral("unknown option \"%1\"").arg(argument));
    if (option->takesValue && !argument.contains(u'=')) {
        if (i + 1 >= arguments.size())
            return refused(QStringLiteral("%1 needs a value").arg(argument));
        ++i;
    }
    return {};
}

// After the overlay's switch only Qt's options may follow.
CommandLineCheck checkOverlayCommandLine(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const CommandLineCheck check = stepOverQtOption(arguments, i);
        if (!check.ok)
            return refused(check.message + QStringLiteral(" after ") + kOverlayAnnotationSwitch);
    }
    return {};
}

} // namespace

QString commandLineHelp()
{
    return QStringLiteral(
               "Quorvel Sender shares this PC's screen, a window or its sound with a Quorvel receiver.\n\n")
        + kCommandLineUsage
        + QStringLiteral(
            "\n\n"
            "  quorvel:LINK             open a \"quorvel:\" link (in the running program when there is one)\n"
            "  --profiles FILE          read the encoder profiles from FILE instead of the bundled ones\n"
            "  --selected-profile NAME  use the encoder profile NAME\n"
            "  --overlay-annotation     open the floating annotation window alone\n"
            "  --help                   print this help and exit\n"
            "  --version                print the program's name and version and exit\n\n"
            "Settings live in ~/.config/quorvel-sender/; QUORVEL_LOG_STDERR=1 also prints the log on stderr.");
}

QString commandLineVersion()
{
    return QStringLiteral("Quorvel Sender ") + QStringLiteral(QUORVEL_VERSION);
}

CommandLineCheck checkCommandLine(const QStringList &arguments)
{
    // Asked for help or the version, the program answers whatever else was typed.
    for (const QString &argument : arguments) {
        if (argument == u"--help" || argument == u"-h")
            return {true, QString(), commandLineHelp()};
        if (argument == u"--version")
            return {true, QString(), commandLineVersion()};
    }
    if (arguments.value(0) == kOverlayAnnotationSwitch)
        return checkOverlayCommandLine(arguments);
    QString profilesPath;
    QString selectedProfile;
    bool profilesGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--profiles" || argument == u"--selected-profile") {
            if (i + 1 >= arguments.size())
                return refused(QStringLiteral("%1 needs a value").arg(argument));
            const QString value = arguments.at(++i);
            if (argument == u"--profiles") {
                profilesPath = value;
                profilesGiven = true;
            } else {
                selectedProfile = value;
            }
            continue;
        }
        if (!argument.startsWith(u'-') || argument == u"-")
            continue; // a link, or a word the main window does not look at
        const CommandLineCheck check = stepOverQtOption(arguments, i);
        if (!check.ok)
            return check;
    }

    if (profilesGiven && profilesPath.isEmpty())
        return refused(QStringLiteral("--profiles needs a file name"));
    if (!profilesGiven && selectedProfile.isEmpty())
        return {};

    QString error;
    const QString path = profilesGiven ? profilesPath : QStringLiteral(":/assets/profiles.json");
    std::optional<QList<EncoderProfile>> profiles = readEncoderProfiles(path, &error);
    if (!profiles) {
        if (profilesGiven)
            return refused(QStringLiteral("cannot use the profiles file \"%1\": %2").arg(path, error));
        profiles = builtInEncoderProfiles();
    }
    if (profiles->isEmpty())
        return refused(QStringLiteral("the profiles file \"%1\" holds no profile").arg(path));
    if (selectedProfile.isEmpty())
        return {};
    QStringList names;
    for (const EncoderProfile &profile : *profiles) {
        if (profile.name == selectedProfile)
            return {};
        names.append(profile.name);
    }
    return refused(QStringLiteral("no encoder profile is named \"%1\" (there are: %2)")
                       .arg(selectedProfile, names.join(QStringLiteral(", "))));
}

} // namespace quorvel
