#pragma once
// The station's network part, read from konfig_net.txt: serving this
// station's weight and data (network/weight_service.h), following another
// station's weight into this station's display (network/weight_follower.h),
// and watching the shared data folder (network/folder_health.h), which shows
// or hides the main window's server warning. Without the file nothing of it
// runs.

#include "network/net_config.h"

#include <QObject>
#include <functional>
#include <memory>

namespace tx {

struct AppContext;
class ScalePorts;
class LiveMassWatch;

namespace network {
class WeightService;
class WeightFollower;
class FolderHealth;
} // namespace network

class StationNetwork : public QObject {
    Q_OBJECT
public:
    StationNetwork(AppContext& ctx, ScalePorts& ports, QObject* parent = nullptr);
    ~StationNetwork() override;

    // Reads the file; a following station's display is switched to the
    // network before the ports open.
    void prepare();
    // Tells what the file got wrong, then starts what it asks for.
    void start();

    network::WeightService* service() const { return service_.get(); }
    network::WeightFollower* follower() const { return follower_.get(); }
    network::FolderHealth* health() const { return health_.get(); }

signals:
    // The shared data folder became reachable or not (the server warning).
    void folder_reachable(bool reachable, const QString& reason);

private:
    void start_service();
    void start_follower();

    AppContext& ctx_;
    ScalePorts& ports_;
    bool file_exists_ = false;
    network::NetConfigReading reading_;
    LiveMassWatch* live_mass_ = nullptr;
    std::unique_ptr<network::WeightService> service_;
    std::unique_ptr<network::WeightFollower> follower_;
    std::unique_ptr<network::FolderHealth> health_;
};

} // namespace tx
