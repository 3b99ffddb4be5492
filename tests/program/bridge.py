"""Our own helpers on a Selenium driver: the page bridge's commands and events as a page meets them."""


def invoke(driver, name, args=None):
    """The command's outcome as the page sees it: {"ok": value} or {"error": text}."""
    return driver.execute_script("""
        try { return {ok: await VTN.invoke(arguments[0], arguments[1])}; }
        catch (e) { return {error: e}; }""", name, args if args is not None else {})


def listen(driver, event, into="heard"):
    """Records the payload of every `event` the page hears from now on, for heard()."""
    driver.execute_script("""
        const [event, into] = arguments;
        window[into] = [];
        VTN.listen(event, e => window[into].push(e.payload));""", event, into)


def heard(driver, into="heard"):
    """The payloads recorded by listen(), oldest first."""
    return driver.execute_script("return window[arguments[0]]", into)
