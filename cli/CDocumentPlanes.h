#pragma once

class CARGBPlane;
class CHostDocument;

// The host exchange of an enhancement made directly between a document and
// the engine's planes, for the layouts where it is an identity: grey or RGB
// with at most one extra channel, filtered whole. It converts exactly as the
// exchange does (CARGBPlanePhotoshop's fill and copyToPS through the host's
// buffers): 8-bit samples as they are, 16-bit ones through From16 and To16;
// grey goes into all three planes and comes back from the red plane (from
// the blue one when it has transparency); the extra channel stays as it is.
class CDocumentPlanes
{
public:
    static bool Fits(const CHostDocument& document);
    // The plane must have the document's size.
    static void Fill(const CHostDocument& document, CARGBPlane& plane);
    static void Deliver(const CARGBPlane& plane, CHostDocument& document);
};
