// invoke resolves with the reply's JSON text parsed, keys in the order written, rejects with the refusal, and posts nothing from a replaced page.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke } from './bridge';

function answerWith(answer: () => Promise<unknown>) {
  window.webkit = { messageHandlers: { rollquill: { postMessage: answer } } };
}

afterEach(() => {
  delete window.webkit;
  vi.restoreAllMocks();
});

describe('invoke', () => {
  it('keeps the keys of a reply in the order the native side wrote them', async () => {
    answerWith(() => Promise.resolve('{"status":"success","message":"Done","output_path":"/a_fixed.vlproj"}'));
    const reply = await invoke<Record<string, string>>('process_vlproj_file', { filePath: '/a.vlproj' });
    expect(Object.keys(reply)).toEqual(['status', 'message', 'output_path']);
    expect(reply.output_path).toBe('/a_fixed.vlproj');
  });

  it.each([
    ['null', null],
    ['17', 17],
    ['["/a","/b"]', ['/a', '/b']],
    ['"text"', 'text'],
  ])('parses the reply %s as any JSON value', async (text, value) => {
    answerWith(() => Promise.resolve(text));
    await expect(invoke('x')).resolves.toEqual(value);
  });

  it('rejects with the refusal parsed from its JSON text, or its plain text', async () => {
    answerWith(() => Promise.reject(new Error('"Command foo not found"')));
    await expect(invoke('foo')).rejects.toBe('Command foo not found');
    answerWith(() => Promise.reject(new Error('not json')));
    await expect(invoke('foo')).rejects.toBe('not json');
  });

  it('rejects a reply that is not JSON text', async () => {
    answerWith(() => Promise.resolve({ status: 'success' }));
    await expect(invoke('x')).rejects.toThrow('The reply to x is not JSON text');
  });

  it('posts nothing once its page has been replaced by a reload', async () => {
    const postMessage = vi.fn(() => Promise.resolve('null'));
    window.webkit = { messageHandlers: { rollquill: { postMessage } } };
    vi.spyOn(window, 'document', 'get').mockReturnValue(document.implementation.createHTMLDocument());
    await expect(invoke('process_vlproj_file', { filePath: '/a.vlproj' })).rejects.toThrow(
      'The page that made this call has gone',
    );
    expect(postMessage).not.toHaveBeenCalled();
  });
});
