#pragma once

#include <memory>
#include <string>

namespace kelp::skin {

// What skin buttons do, supplied by the launcher's controller. The designer never installs
// one, so a skin is inert there.
class IuApplication {
public:
    virtual ~IuApplication() = default;
    virtual void StartGame() = 0;
    virtual void CloseClient() = 0;
    virtual void NewAccount() = 0;
    virtual void ChangePassWord() = 0;
    virtual void GetBackPassWord() = 0;
    virtual void OpenURL(const std::string& url) = 0;
    virtual void GameConfig() = 0;
};

// The one process-wide slot. Components read it at click time and never keep it.
std::shared_ptr<IuApplication> Application();
void SetApplication(std::shared_ptr<IuApplication> application);

} // namespace kelp::skin
