#pragma once
// MWStreamColumnDelegate: told when the column picker (MWStreamingColumnView) has closed and left the
// window. The picker holds its delegate weakly.
class MWStreamColumnDelegate {
public:
    virtual ~MWStreamColumnDelegate() = default;
    virtual void removeColumnView() {}
};
