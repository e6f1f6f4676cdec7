// One station's network part without its windows: the scale ports of the
// working directory (konfig.ini [porty]) and what konfig_net.txt asks for
// (serving the weight, following another station's, the folder check), as the
// program runs them. For tests and demonstrations of several stations on one
// computer.
//
//   weight_station WORKDIR [DECIMALS [UNIT]]
//
// Standard output: "D<TAB>text" each time the weight display changes,
// "S<TAB>port" once the weight service listens, "H<TAB>0|1<TAB>reason" when
// the data folder becomes unreachable or reachable, "E<TAB>text" for each
// message the station would show. Ends on SIGTERM or SIGINT.

#include "printed_dialogs.h"
#include "app/station_network.h"
#include "core/app_context.h"
#include "core/text_util.h"
#include "network/weight_service.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"
#include "ui/qt_serial_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace tx;

namespace {

void say(const char* kind, const QString& a, const QString& b = {}) {
    if (b.isNull())
        std::printf("%s\t%s\n", kind, a.toUtf8().constData());
    else
        std::printf("%s\t%s\t%s\n", kind, a.toUtf8().constData(), b.toUtf8().constData());
    std::fflush(stdout);
}

int signal_pipe[2];
void on_signal(int) {
    const char c = 1;
    (void)!::write(signal_pipe[1], &c, 1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: weight_station WORKDIR [DECIMALS [UNIT]]\n");
        return 2;
    }
    set_decimal_separator(u'.');
    const QString work = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    PrintedDialogs dialogs{false};
    SystemClock clock;
    ui::QtSerialPortFactory ports_factory(work);
    AppContext ctx;
    ctx.working_dir = work;
    ctx.data = DataFolder::at(work + QStringLiteral("/dane/"));
    ctx.dialogs = &dialogs;
    ctx.clock = &clock;
    ctx.ports = &ports_factory;
    ctx.settings.Masa_w_Mg = false;
    ctx.settings.Ilosc_miejsc_dziesietnych = argc > 2 ? std::atoi(argv[2]) : 0;
    ctx.settings.Jednostka = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("kg");
    ctx.settings.Numer_portu = 1;
    ctx.settings.Numer_portu2 = 17;
    ctx.settings.Numer_portu_drukarki = 17;
    ctx.settings.Numer_portu_czytnika_kart = 17;
    ctx.settings.Numer_portu_wyswietlacz = 17;

    ScaleReading reading;
    reading.set_unit(ScaleReading::unit_for(ctx.settings));
    ScalePorts ports(ctx, reading);
    QObject::connect(&reading, &ScaleReading::changed, [&] { say("D", reading.text()); });
    StationNetwork network(ctx, ports);
    QObject::connect(&network, &StationNetwork::folder_reachable, [](bool ok, const QString& reason) {
        say("H", ok ? QStringLiteral("1") : QStringLiteral("0"), reason);
    });
    network.prepare();
    ports.open_all_ports();
    network.start();
    if (network.service())
        say("S", QString::number(network.service()->port()));
    ports.start_query_timer();

    if (::pipe(signal_pipe) != 0)
        return 1;
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    QSocketNotifier stop(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    return app.exec();
}
