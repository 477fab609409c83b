/*
 * Ties documents to their views and to a template through plain pointers that own nothing. A
 * document enters the template's list when constructed and leaves it when destroyed, so the
 * template must outlive it. Changes reach the views through updateAllViews.
 */
#include "platform/document.h"

#include <algorithm>

#include "platform/files.h"

namespace tarvelo::platform {

void DocumentTemplate::add(Document* document)
{
    documents_.push_back(document);
}

void DocumentTemplate::remove(Document* document)
{
    std::erase(documents_, document);
}

Document::Document(DocumentTemplate* owner) : template_(owner)
{
    if (template_)
        template_->add(this);
}

Document::~Document()
{
    if (template_)
        template_->remove(this);
}

bool Document::setPathName(std::string path, bool addToRecentList)
{
    pathName_ = std::move(path);
    // Reads pathName_ because path has already been moved from.
    title_ = fileNameOf(pathName_);
    return addToRecentList;
}

void Document::addView(ViewSink& view)
{
    // A view listed twice would get every update twice.
    if (std::find(views_.begin(), views_.end(), &view) == views_.end())
        views_.push_back(&view);
}

void Document::removeView(ViewSink& view)
{
    std::erase(views_, &view);
}

void Document::updateAllViews(int hint, const ViewSink* sender)
{
    // A view may close itself while it is told; work on a copy.
    const std::vector<ViewSink*> views = views_;
    // Views added during this round wait for the next update.
    for (ViewSink* view : views)
        if (view != sender)
            view->onUpdate(*this, hint);
}

std::vector<Document*> Document::siblings() const
{
    std::vector<Document*> others;
    if (!template_)
        return others;
    for (Document* d : template_->documents())
        if (d != this)
            others.push_back(d);
    return others;
}

} // namespace tarvelo::platform
