/*
 * Sets up the station's network from konfig_net.txt in two steps. prepare reads the file and, when
 * following, points the scale ports at the network source. start relies on what prepare stored: it
 * warns of the file's errors, then starts the weight service, the follower and, when the file
 * exists, the data folder watch. Each part writes into the ports' traffic log.
 */
#include "app/station_network.h"

#include "core/app_context.h"
#include "core/station_file.h"
#include "network/folder_health.h"
#include "network/follower_display.h"
#include "network/weight_follower.h"
#include "network/weight_service.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"
#include "scale/steady_mass.h"

namespace tx {

StationNetwork::StationNetwork(AppContext& ctx, ScalePorts& ports, QObject* parent)
    : QObject(parent), ctx_(ctx), ports_(ports) {}

StationNetwork::~StationNetwork() = default;

void StationNetwork::prepare() {
    const StationFile file = StationFile::load(StationFile::path_in(ctx_.working_dir));
    file_exists_ = file.exists();
    reading_ = network::read_net_config(file);
    const network::FollowConfig& f = reading_.config.follow;
    if (f.enabled)
        ports_.set_network_source(QStringLiteral("Sieć: %1:%2").arg(f.host).arg(f.port));
}

void StationNetwork::start() {
    // The errors go out in one warning, lines joined by carriage returns; the parts that read well
    // still start.
    if (!reading_.errors.isEmpty())
        ctx_.dialogs->warning(reading_.errors.join(u'\r') +
                              QStringLiteral("\rStanowisko działa bez tej części ustawień sieci do czasu "
                                             "poprawienia pliku."));
    if (reading_.config.service.enabled)
        start_service();
    if (reading_.config.follow.enabled)
        start_follower();
    if (file_exists_) {
        // The watch is only started when the file exists; its changes go to the traffic log and
        // out through folder_reachable.
        health_ = std::make_unique<network::FolderHealth>(ctx_.data.folder, reading_.config.station);
        connect(health_.get(), &network::FolderHealth::changed, this,
                [this](bool reachable, const QString& reason) {
                    ports_.log_traffic(mark_fault, reachable ? QStringLiteral("folder danych znów dostępny")
                                                             : QStringLiteral("folder danych: ") + reason);
                    emit folder_reachable(reachable, reason);
                });
        health_->start();
    }
}

void StationNetwork::start_service() {
    // Made before read_display, which reads its steady state on every call, and owned by this
    // object.
    live_mass_ = new LiveMassWatch(ports_, this);
    auto read_display = [this] {
        const ScaleReading& r = ports_.reading();
        network::DisplayReading d;
        d.text = r.text();
        d.mass = r.mass();
        d.unit = r.unit();
        d.scale = ports_.selected_scale();
        d.steady = live_mass_->current().state == SteadyMass::State::steady;
        return d;
    };
    service_ = std::make_unique<network::WeightService>(reading_.config.service, reading_.config.station,
                                                        ctx_.data, read_display);
    // Each change of the scale reading is pushed to the service.
    connect(&ports_.reading(), &ScaleReading::changed, service_.get(), &network::WeightService::display_changed);
    connect(service_.get(), &network::WeightService::log_line, this,
            [this](const QString& text) { ports_.log_traffic(mark_fault, text); });
    if (!service_->start()) {
        ctx_.dialogs->warning(service_->error());
        // A service that will not start is dropped after the warning, so service() gives nullptr;
        // the mass watch stays.
        service_.reset();
    }
}

void StationNetwork::start_follower() {
    follower_ = std::make_unique<network::WeightFollower>(reading_.config.follow);
    connect(follower_.get(), &network::WeightFollower::sample, this,
            [this](const network::WeightSample& s, const QByteArray& line) {
                // Each sample is shown as text built with the current settings, alongside the raw
                // line as received.
                ports_.take_network_reading(network::follower_display_text(s, ctx_.settings),
                                            QString::fromUtf8(line));
            });
    connect(follower_.get(), &network::WeightFollower::lost, this,
            [this](const QString& reason) { ports_.network_reading_lost(reason); });
    connect(follower_.get(), &network::WeightFollower::fault, this,
            [this](const QString& text) { ports_.log_traffic(mark_fault, text); });
    follower_->start();
}

} // namespace tx
