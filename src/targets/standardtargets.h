#pragma once

#include "core/targetfactory.h"

#include <memory>

namespace Lumarail {

// The program's targets: local folders, ZIP archives, FTP/FTPS/SFTP servers and the sharing
// service.
class StandardTargets final : public TargetFactory
{
public:
    FileManagerPtr create(const TargetRequest &request, QString *error) const override;

    // One shared instance; it holds no state.
    static std::shared_ptr<const TargetFactory> instance();
};

} // namespace Lumarail
