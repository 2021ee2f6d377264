"""Loopback fakes of the AI services, one module per service, each under a
tenant's base at "/ai/<service>/...". They speak the service's documented
paths, bodies and streaming format, check the key header against the key
the tenant was given, and turn the test backend's scripts written in their
own terms ("ai": chunks, tool calls, content) into the service's wire form.
Test equipment: every key here was made for this run."""

import secrets

from aiohttp import web

from . import anthropic_fake, gemini_fake, ollama_fake, openai_fake

SERVICES = {"openai": openai_fake, "anthropic": anthropic_fake, "gemini": gemini_fake, "ollama": ollama_fake}


def new_keys():
    """One made-up key per service, in each service's shape (none for a service without keys)."""
    return {name: module.new_key() for name, module in SERVICES.items() if not getattr(module, "KEYLESS", False)}


def service_of(local):
    """The service module and the path below its prefix, for "/ai/<service>/..."."""
    parts = local.split("/", 3)
    if len(parts) < 3 or parts[1] != "ai" or parts[2] not in SERVICES:
        return None, None
    return SERVICES[parts[2]], "/" + (parts[3] if len(parts) > 3 else "")


def key_refusal(tenant, local, request):
    """The service's answer to a wrong or missing key, or None when the key is right."""
    module, _ = service_of(local)
    if module is None or getattr(module, "KEYLESS", False):
        return None
    given = module.key_of(request)
    if given is not None and secrets.compare_digest(given, tenant.ai_keys[module.NAME]):
        return None
    return module.wrong_key(given)


def expand_script(local, script):
    """A script's "ai" part in the service's wire form: {"reply": ..., "chunks": ...}."""
    module, _ = service_of(local)
    if module is None or "ai" not in script:
        return script
    expanded = dict(script)
    expanded.update(module.scripted(script["ai"]))
    return expanded


def add_routes(routes, tenant_of):
    for module in SERVICES.values():
        module.add_routes(routes, tenant_of)
