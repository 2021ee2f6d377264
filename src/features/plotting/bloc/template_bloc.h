#pragma once

// The story structure screen's state holder: the project's current template
// id, read once and then followed through the project's watch, and the
// changes the writer makes. Applying scaffolds the template's act folders
// and beats first and stores its id only when that succeeded, so a failed
// apply leaves nothing stored and a second one fills in what the first left
// out. Events are handled one at a time; the calls are synchronous.

#include <functional>
#include <memory>
#include <string>

#include "features/plotting/bloc/template_event.h"
#include "features/plotting/bloc/template_state.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"

namespace tellwick::plotting {

class ProjectStoryTemplates;
class StoryBeatScaffolder;

class TemplateBloc : public Bloc<TemplateEvent, TemplateState> {
 public:
  // Turns a failure's own text into the reason shown after the fixed
  // message; none gives the general "Something went wrong" text.
  using ErrorReason = std::function<std::string(const std::string& errorText)>;

  TemplateBloc(std::shared_ptr<ProjectStoryTemplates> projects, std::shared_ptr<StoryBeatScaffolder> scaffold,
               ErrorReason reason = {});
  ~TemplateBloc() override;

 private:
  using Emit = Emitter<TemplateState>;

  void onLoad(const LoadAppliedTemplatesEvent& e, Emit& emitter);
  void onUpdated(const TemplateUpdatedEvent& e, Emit& emitter);
  void onChange(const ChangeStoryTemplateEvent& e, Emit& emitter);
  void onClose() override;
  std::string failureText(const char* fixed, const std::string& errorText) const;

  std::shared_ptr<ProjectStoryTemplates> projects_;
  std::shared_ptr<StoryBeatScaffolder> scaffold_;
  ErrorReason reason_;
  Subscription watch_;
};

}  // namespace tellwick::plotting
