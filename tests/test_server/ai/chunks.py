"""The scripted stream every fake shares: a script's "chunks" in the test
backend's wire form, each item a text (made into the service's event by
`text_event`), {"text", "delay_ms"}, {"raw", "delay_ms"} (sent as it stands),
{"raw_hex", "delay_ms"} (bytes, malformed text among them) or {"close": true}
(the connection cut mid-body)."""


def stream_chunks(items, text_event, opening=None, closing=None, content_type="text/event-stream"):
    chunks = [{"data": opening}] if opening else []
    for item in items:
        if isinstance(item, str):
            item = {"text": item}
        delay = item.get("delay_ms", 0)
        if "text" in item:
            chunks.append({"data": text_event(item["text"]), "delay_ms": delay})
        elif "raw" in item:
            chunks.append({"data": item["raw"], "delay_ms": delay})
        elif "raw_hex" in item:
            chunks.append({"data_hex": item["raw_hex"], "delay_ms": delay})
        else:
            chunks.append(item)
    if closing:
        chunks.append({"data": closing})
    return {"reply": {"status": 200, "headers": {"content-type": content_type}}, "chunks": chunks}
