-- What the database keeps true on its own, whatever screen or plant user writes:
--  * a stock unit follows its shipped-label row: writing a KOVRA_VEN.ITEM_PEDIDO_LOTE row marks the
--    box's stock unit shipped and links it to the row and its order line; removing the row puts
--    the unit back in stock. The "already shipped" checks and the "newest unshipped unit" look-ups
--    see it at once, inside the same transaction. Only the database writes a unit's link columns
--    (EXPEDIDO, ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO): plant users may not;
--  * a box ships once: its stock unit is locked while it is linked, and a second row for a box
--    whose unit is already on another shipped row is refused, so two stations reading the same
--    box at the same moment cannot both ship it. A unit whose link points at a row that no longer
--    exists is in stock again: the next row of the box takes it;
--  * a shipped-label row belongs to its order's company, whatever the writer sent;
--  * an order line's shipped totals (QUANTIDADE_EXPEDIDO, QUANTIDADE_PESO) always equal its rows:
--    every insert, change and removal adds or subtracts the row's own quantity and weight under
--    the line's row lock, so a label costs the same on the 10,000th box of a line as on the first
--    and two stations shipping on one line never lose an update.
-- None of this stands aside for the session's replication mode (kovra.pkg_rpl__enable_replication_mode),
-- which any session may turn on: the mode is meant for the writer's shipped-weight update of a
-- stock unit, which these triggers do not watch.

-- New stock units take the session's company, user and clock when the writer left them empty.
CREATE OR REPLACE FUNCTION kovra_pcp.lote_entrada_antes_incluir() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.id_lote_entrada IS NULL THEN
    NEW.id_lote_entrada := nextval('kovra_pcp.sq_lote_entrada');
  END IF;
  NEW.codigo_empresa := coalesce(NEW.codigo_empresa, kovra.pkg_kovra__get_empresa());
  NEW.data_criacao := coalesce(NEW.data_criacao, kovra.sysdate());
  NEW.usuario_criacao := coalesce(NEW.usuario_criacao, kovra.usuario());
  NEW.data_etiqueta := coalesce(NEW.data_etiqueta, NEW.data_impressa, NEW.data_producao, kovra.sysdate());
  NEW.expedido := coalesce(NEW.expedido, 0);
  RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS lote_entrada_antes_incluir ON kovra_pcp.lote_entrada;
CREATE TRIGGER lote_entrada_antes_incluir BEFORE INSERT ON kovra_pcp.lote_entrada
  FOR EACH ROW EXECUTE FUNCTION kovra_pcp.lote_entrada_antes_incluir();

-- Links the stock unit of a shipped-label row. The unit taken is, among the box number's units
-- in the row's company that are not cancelled: one in stock, else one whose shipped-label row no
-- longer exists (a dangling link: the unit is in fact in stock), newest first; else the newest
-- shipped one, and then the row is refused unless it is a piece of the same composite label or
-- received goods. Returns the unit (null when the box has no stock unit, e.g. an unlabelled
-- product).
CREATE OR REPLACE FUNCTION kovra_ven.vincular_lote_entrada(r kovra_ven.item_pedido_lote) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_unidade bigint;
  le record;
  anterior record;
BEGIN
  IF r.numero_caixa IS NULL THEN
    RETURN NULL;
  END IF;
  -- Most rows find a unit in stock: locked, it is in stock still (a unit another station shipped
  -- while this one waited is passed over by the lock, and the full search below tells why).
  SELECT l.id_lote_entrada INTO v_unidade
    FROM kovra_pcp.lote_entrada l
   WHERE l.numero_caixa = r.numero_caixa AND l.codigo_empresa = r.codigo_empresa
     AND coalesce(l.cancelado, 0) = 0 AND coalesce(l.expedido, 0) = 0
   ORDER BY l.id_lote_entrada DESC
   LIMIT 1
   FOR UPDATE OF l;
  IF FOUND THEN
    UPDATE kovra_pcp.lote_entrada
       SET expedido = 1, id_item_pedido_lote = r.id_item_pedido_lote, sequencial_item_pedido = r.sequencial_item_pedido
     WHERE id_lote_entrada = v_unidade;
    RETURN v_unidade;
  END IF;
  SELECT l.id_lote_entrada INTO v_unidade
    FROM kovra_pcp.lote_entrada l
   WHERE l.numero_caixa = r.numero_caixa AND l.codigo_empresa = r.codigo_empresa
     AND coalesce(l.cancelado, 0) = 0
   ORDER BY coalesce(l.expedido, 0) = 1
              AND EXISTS (SELECT 1 FROM kovra_ven.item_pedido_lote a
                           WHERE a.id_item_pedido_lote = l.id_item_pedido_lote
                             AND a.id_item_pedido_lote <> r.id_item_pedido_lote),
            coalesce(l.expedido, 0), l.id_lote_entrada DESC
   LIMIT 1
   FOR UPDATE OF l;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  -- The unit is locked now. Read it again, and its row, in statements of their own: they see what
  -- another station committed while this one waited for the lock.
  SELECT l.expedido, l.id_item_pedido_lote INTO le FROM kovra_pcp.lote_entrada l WHERE l.id_lote_entrada = v_unidade;
  IF coalesce(le.expedido, 0) = 1 AND le.id_item_pedido_lote IS DISTINCT FROM r.id_item_pedido_lote THEN
    SELECT a.id_item_pedido_lote, a.id_item_pedido_lote_capote, p.sequencial_pedido, p.sequencial_romaneio,
           a.data_movimentacao
      INTO anterior
      FROM kovra_ven.item_pedido_lote a
      LEFT JOIN kovra_ven.item_pedido ip ON ip.sequencial_item_pedido = a.sequencial_item_pedido
      LEFT JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido
     WHERE a.id_item_pedido_lote = le.id_item_pedido_lote;
    IF FOUND THEN
      -- Every unit of the box is on a shipped row. The pieces of one composite label share the
      -- box (a row of the same composite group as the linked row is one shipment, not a second
      -- one), and received goods go back without their stock unit.
      IF r.id_item_recepcao_produto IS NOT NULL
         OR r.id_item_pedido_lote_capote IS NOT NULL
            AND r.id_item_pedido_lote_capote IN (anterior.id_item_pedido_lote, anterior.id_item_pedido_lote_capote) THEN
        RETURN v_unidade;
      END IF;
      RAISE EXCEPTION 'Este produto já foi expedido no Pedido: %, Romaneio: % em: %!',
        coalesce(anterior.sequencial_pedido::text, ''), coalesce(anterior.sequencial_romaneio::text, ''),
        coalesce(pg_catalog.to_char(anterior.data_movimentacao, 'DD/MM/YYYY HH24:MI:SS'), '')
        USING ERRCODE = 'unique_violation', CONSTRAINT = 'item_pedido_lote_caixa_expedida';
    END IF;
    -- The unit's row is gone (or it was marked shipped without one): it is relinked to this row.
  END IF;
  UPDATE kovra_pcp.lote_entrada
     SET expedido = 1, id_item_pedido_lote = r.id_item_pedido_lote, sequencial_item_pedido = r.sequencial_item_pedido
   WHERE id_lote_entrada = v_unidade;
  RETURN v_unidade;
END $$;

-- Puts back in stock the units linked to a removed shipped-label row.
CREATE OR REPLACE FUNCTION kovra_ven.desvincular_lote_entrada(p_id_item_pedido_lote bigint) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  UPDATE kovra_pcp.lote_entrada
     SET expedido = 0, id_item_pedido_lote = NULL, sequencial_item_pedido = NULL
   WHERE id_item_pedido_lote = p_id_item_pedido_lote
$$;

-- Before a row is written or removed its order line is locked (lines in key order when a row
-- moves between two), so every writer on a line takes the line first and the stock unit after:
-- two stations on one line queue on the line instead of deadlocking.
-- (PL/pgSQL, so the statement's plan is kept for the session instead of being made at every row.)
CREATE OR REPLACE FUNCTION kovra_ven.travar_item_pedido(p_um bigint, p_outro bigint DEFAULT NULL) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM 1 FROM kovra_ven.item_pedido
   WHERE sequencial_item_pedido IN (p_um, p_outro)
   ORDER BY sequencial_item_pedido
     FOR NO KEY UPDATE;
END $$;

-- What one shipped-label row adds to its manifest's totals besides its weight: its pieces (its
-- QUANTIDADE when the row's own product counts shipped pieces, APURACAO_QUANTIDADE_EXPEDIDA <> 0,
-- else 1) and its tare (its TARA when not 0, else the TARA_TOTAL of the stock unit linked to it,
-- else 0). The manifest's totals are the sums of its lines' kept figures, so reading them costs the
-- same on the 10,000th box of a truck as on the first, without a per-manifest row that every
-- station loading the truck would have to lock.
CREATE OR REPLACE FUNCTION kovra_ven.quantidade_romaneio_linha(r kovra_ven.item_pedido_lote) RETURNS numeric
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN CASE WHEN coalesce((SELECT p.apuracao_quantidade_expedida FROM kovra_ven.produto p
                              WHERE p.sequencial_produto = r.sequencial_produto), 0) <> 0
              THEN coalesce(r.quantidade, 0) ELSE 1 END;
END $$;
CREATE OR REPLACE FUNCTION kovra_ven.tara_romaneio_linha(r kovra_ven.item_pedido_lote) RETURNS numeric
LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF coalesce(r.tara, 0) <> 0 THEN
    RETURN r.tara;
  END IF;
  -- The first linked unit's, by aggregate: found through the link's index whatever the statistics
  -- say (an ORDER BY the unit's key with LIMIT 1 may walk that key for the link instead).
  RETURN coalesce((SELECT (array_agg(le.tara_total ORDER BY le.id_lote_entrada))[1] FROM kovra_pcp.lote_entrada le
                    WHERE le.id_item_pedido_lote = r.id_item_pedido_lote), 0);
END $$;

-- Adds one shipped-label row to its line's totals (p_sinal 1) or takes it off (-1): the row counts
-- as its QUANTIDADE when the line's product counts shipped pieces (APURACAO_QUANTIDADE_EXPEDIDA =
-- 1), else as 1, and weighs its PESO; the manifest figures (labels, pieces, tare) follow with it.
-- A line left without rows gets exact zeros. The caller holds the line's lock.
DROP FUNCTION IF EXISTS kovra_ven.acumular_totais_item_pedido(bigint, integer, numeric, numeric);
CREATE OR REPLACE FUNCTION kovra_ven.acumular_totais_item_pedido(p_sequencial_item_pedido bigint, p_sinal integer,
    p_quantidade numeric, p_peso numeric, p_quantidade_romaneio numeric, p_tara numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE kovra_ven.item_pedido ip
     SET quantidade_expedido =
           CASE WHEN v.vazia THEN 0
                ELSE coalesce(ip.quantidade_expedido, 0) + p_sinal *
                       CASE WHEN (SELECT coalesce(p.apuracao_quantidade_expedida, 0) FROM kovra_ven.produto p
                                   WHERE p.sequencial_produto = ip.sequencial_produto) = 1
                            THEN coalesce(p_quantidade, 0) ELSE 1 END END,
         quantidade_peso = CASE WHEN v.vazia THEN 0 ELSE coalesce(ip.quantidade_peso, 0) + p_sinal * coalesce(p_peso, 0) END,
         etiquetas_expedidas = CASE WHEN v.vazia THEN 0 ELSE ip.etiquetas_expedidas + p_sinal END,
         quantidade_romaneio =
           CASE WHEN v.vazia THEN 0 ELSE ip.quantidade_romaneio + p_sinal * coalesce(p_quantidade_romaneio, 0) END,
         tara_expedida = CASE WHEN v.vazia THEN 0 ELSE ip.tara_expedida + p_sinal * coalesce(p_tara, 0) END
    FROM (SELECT p_sinal < 0 AND NOT EXISTS (SELECT 1 FROM kovra_ven.item_pedido_lote l
                                              WHERE l.sequencial_item_pedido = p_sequencial_item_pedido) AS vazia) v
   WHERE ip.sequencial_item_pedido = p_sequencial_item_pedido;
END $$;

CREATE OR REPLACE FUNCTION kovra_ven.item_pedido_lote_antes_gravar() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_empresa bigint;
  v_linha_existe boolean;
BEGIN
  IF TG_OP = 'DELETE' THEN
    PERFORM kovra_ven.travar_item_pedido(OLD.sequencial_item_pedido);
    RETURN OLD;
  END IF;
  -- The row's company is its order's: the box is looked up in that company's stock. A new row's
  -- line is locked by the same read.
  IF TG_OP = 'INSERT' THEN
    SELECT true, p.codigo_empresa INTO v_linha_existe, v_empresa
      FROM kovra_ven.item_pedido ip LEFT JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido
     WHERE ip.sequencial_item_pedido = NEW.sequencial_item_pedido
       FOR NO KEY UPDATE OF ip;
  ELSE
    PERFORM kovra_ven.travar_item_pedido(OLD.sequencial_item_pedido, NEW.sequencial_item_pedido);
    SELECT true, p.codigo_empresa INTO v_linha_existe, v_empresa
      FROM kovra_ven.item_pedido ip LEFT JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido
     WHERE ip.sequencial_item_pedido = NEW.sequencial_item_pedido;
  END IF;
  IF NEW.id_item_pedido_lote IS NULL THEN
    NEW.id_item_pedido_lote := nextval('kovra_ven.sq_item_pedido_lote');
  END IF;
  IF v_linha_existe AND v_empresa IS NULL THEN
    RAISE EXCEPTION 'O pedido do item % não tem empresa: a etiqueta não pode ser expedida.', NEW.sequencial_item_pedido
      USING ERRCODE = 'check_violation';
  END IF;
  NEW.codigo_empresa := v_empresa;  -- a line that does not exist is refused by its foreign key
  IF TG_OP = 'INSERT' THEN
    NEW.data_criacao := coalesce(NEW.data_criacao, kovra.sysdate());
    NEW.usuario_criacao := coalesce(NEW.usuario_criacao, kovra.usuario());
    NEW.data_movimentacao := coalesce(NEW.data_movimentacao, kovra.sysdate());
  END IF;
  RETURN NEW;
END $$;

CREATE OR REPLACE FUNCTION kovra_ven.item_pedido_lote_depois_gravar() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  -- This trigger fires before item_pedido_lote_vincular (triggers fire in name order): a row being
  -- removed or changed still has its stock unit. A new row's unit was linked before the row was
  -- written (item_pedido_lote_antes_vincular), so its tare counts here, in the line's one update.
  IF TG_OP = 'INSERT' THEN
    PERFORM kovra_ven.acumular_totais_item_pedido(NEW.sequencial_item_pedido, 1, NEW.quantidade, NEW.peso,
      kovra_ven.quantidade_romaneio_linha(NEW), kovra_ven.tara_romaneio_linha(NEW));
  ELSIF TG_OP = 'DELETE' THEN
    PERFORM kovra_ven.acumular_totais_item_pedido(OLD.sequencial_item_pedido, -1, OLD.quantidade, OLD.peso,
      kovra_ven.quantidade_romaneio_linha(OLD), kovra_ven.tara_romaneio_linha(OLD));
  ELSE
    -- Both lines are locked already (by the trigger before), in key order.
    IF NEW.sequencial_item_pedido IS DISTINCT FROM OLD.sequencial_item_pedido
       OR NEW.peso IS DISTINCT FROM OLD.peso OR NEW.quantidade IS DISTINCT FROM OLD.quantidade
       OR NEW.tara IS DISTINCT FROM OLD.tara OR NEW.sequencial_produto IS DISTINCT FROM OLD.sequencial_produto
       OR NEW.id_item_pedido_lote IS DISTINCT FROM OLD.id_item_pedido_lote THEN
      PERFORM kovra_ven.acumular_totais_item_pedido(OLD.sequencial_item_pedido, -1, OLD.quantidade, OLD.peso,
        kovra_ven.quantidade_romaneio_linha(OLD), kovra_ven.tara_romaneio_linha(OLD));
      PERFORM kovra_ven.acumular_totais_item_pedido(NEW.sequencial_item_pedido, 1, NEW.quantidade, NEW.peso,
        kovra_ven.quantidade_romaneio_linha(NEW), kovra_ven.tara_romaneio_linha(NEW));
    END IF;
  END IF;
  RETURN NULL;
END $$;

-- The stock unit follows its shipped-label row: linked when the row is written, relinked when the
-- row changes box, company or key, moved with the row to another line, put back in stock when
-- the row is removed. The link columns of a stock unit (EXPEDIDO, ID_ITEM_PEDIDO_LOTE,
-- SEQUENCIAL_ITEM_PEDIDO) are the database's own: plant users may write every other column of
-- KOVRA_PCP.LOTE_ENTRADA but not these (99_permissoes.sql), so no session can put a shipped box
-- back in stock while its row stands. These triggers and the two routines they call run as
-- kovra_vinculos, which reads the shipped-label rows, lines and orders and writes those three
-- columns and nothing else; nobody calls the routines directly.
-- A new row's unit is linked just before the row is written, in the same statement (after
-- item_pedido_lote_antes_gravar, which locked the line and gave the row its key and company): the
-- unit's tare then counts in the line's one update of the row (item_pedido_lote_depois_gravar),
-- instead of a second update of the line from the unit's own trigger, which finds no row yet.
CREATE OR REPLACE FUNCTION kovra_ven.item_pedido_lote_vincular_nova() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM kovra_ven.vincular_lote_entrada(NEW);
  RETURN NEW;
END $$;
CREATE OR REPLACE FUNCTION kovra_ven.item_pedido_lote_vincular() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    PERFORM kovra_ven.desvincular_lote_entrada(OLD.id_item_pedido_lote);
  ELSIF NEW.numero_caixa IS DISTINCT FROM OLD.numero_caixa OR NEW.codigo_empresa IS DISTINCT FROM OLD.codigo_empresa
        OR NEW.id_item_pedido_lote IS DISTINCT FROM OLD.id_item_pedido_lote THEN
    PERFORM kovra_ven.desvincular_lote_entrada(OLD.id_item_pedido_lote);
    PERFORM kovra_ven.vincular_lote_entrada(NEW);
  ELSIF NEW.sequencial_item_pedido IS DISTINCT FROM OLD.sequencial_item_pedido THEN
    UPDATE kovra_pcp.lote_entrada SET sequencial_item_pedido = NEW.sequencial_item_pedido
     WHERE id_item_pedido_lote = NEW.id_item_pedido_lote;
  END IF;
  RETURN NULL;
END $$;
ALTER FUNCTION kovra_ven.item_pedido_lote_vincular() OWNER TO kovra_vinculos;
ALTER FUNCTION kovra_ven.item_pedido_lote_vincular_nova() OWNER TO kovra_vinculos;
ALTER FUNCTION kovra_ven.vincular_lote_entrada(kovra_ven.item_pedido_lote) OWNER TO kovra_vinculos;
ALTER FUNCTION kovra_ven.desvincular_lote_entrada(bigint) OWNER TO kovra_vinculos;
REVOKE ALL ON FUNCTION kovra_ven.item_pedido_lote_vincular(), kovra_ven.item_pedido_lote_vincular_nova(),
  kovra_ven.vincular_lote_entrada(kovra_ven.item_pedido_lote),
  kovra_ven.desvincular_lote_entrada(bigint) FROM PUBLIC;
GRANT SELECT ON kovra_ven.item_pedido_lote, kovra_ven.item_pedido, kovra_ven.pedido, kovra_pcp.lote_entrada
  TO kovra_vinculos;
GRANT UPDATE (expedido, id_item_pedido_lote, sequencial_item_pedido) ON kovra_pcp.lote_entrada TO kovra_vinculos;

DROP TRIGGER IF EXISTS item_pedido_lote_antes_gravar ON kovra_ven.item_pedido_lote;
CREATE TRIGGER item_pedido_lote_antes_gravar BEFORE INSERT OR UPDATE OR DELETE ON kovra_ven.item_pedido_lote
  FOR EACH ROW EXECUTE FUNCTION kovra_ven.item_pedido_lote_antes_gravar();
DROP TRIGGER IF EXISTS item_pedido_lote_depois_gravar ON kovra_ven.item_pedido_lote;
CREATE TRIGGER item_pedido_lote_depois_gravar AFTER INSERT OR UPDATE OR DELETE ON kovra_ven.item_pedido_lote
  FOR EACH ROW EXECUTE FUNCTION kovra_ven.item_pedido_lote_depois_gravar();
DROP TRIGGER IF EXISTS item_pedido_lote_antes_vincular ON kovra_ven.item_pedido_lote;
CREATE TRIGGER item_pedido_lote_antes_vincular BEFORE INSERT ON kovra_ven.item_pedido_lote
  FOR EACH ROW EXECUTE FUNCTION kovra_ven.item_pedido_lote_vincular_nova();
DROP TRIGGER IF EXISTS item_pedido_lote_vincular ON kovra_ven.item_pedido_lote;
CREATE TRIGGER item_pedido_lote_vincular AFTER UPDATE OR DELETE ON kovra_ven.item_pedido_lote
  FOR EACH ROW EXECUTE FUNCTION kovra_ven.item_pedido_lote_vincular();

-- A stock unit's tare counts in its shipped row's manifest figures (the row's line's
-- TARA_EXPEDIDA) while the unit is linked to a row whose own TARA is 0 or empty: linking, unlinking
-- or a new TARA_TOTAL moves the line's figure by the difference. It runs with the rights of whoever
-- changed the unit: the linking routine's role (kovra_vinculos, which may write that one column of
-- the lines), or a plant user changing a shipped unit's tare. Inside the linking the line is locked
-- already (a row is written under its line's lock).
CREATE OR REPLACE FUNCTION kovra_pcp.lote_entrada_tara_romaneio() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_linha bigint;
  v_tara numeric;
  v_antes bigint := CASE WHEN TG_OP <> 'INSERT' THEN OLD.id_item_pedido_lote END;
  v_depois bigint := CASE WHEN TG_OP <> 'DELETE' THEN NEW.id_item_pedido_lote END;
  v_tara_antes numeric := CASE WHEN TG_OP <> 'INSERT' THEN coalesce(OLD.tara_total, 0) ELSE 0 END;
  v_tara_depois numeric := CASE WHEN TG_OP <> 'DELETE' THEN coalesce(NEW.tara_total, 0) ELSE 0 END;
BEGIN
  IF v_antes IS NOT NULL THEN
    SELECT l.sequencial_item_pedido, l.tara INTO v_linha, v_tara
      FROM kovra_ven.item_pedido_lote l WHERE l.id_item_pedido_lote = v_antes;
    IF FOUND AND coalesce(v_tara, 0) = 0 THEN
      UPDATE kovra_ven.item_pedido
         SET tara_expedida = tara_expedida - v_tara_antes
             + CASE WHEN v_depois IS NOT DISTINCT FROM v_antes THEN v_tara_depois ELSE 0 END
       WHERE sequencial_item_pedido = v_linha
         AND v_tara_antes <> CASE WHEN v_depois IS NOT DISTINCT FROM v_antes THEN v_tara_depois ELSE 0 END;
    END IF;
  END IF;
  IF v_depois IS NOT NULL AND v_depois IS DISTINCT FROM v_antes AND v_tara_depois <> 0 THEN
    SELECT l.sequencial_item_pedido, l.tara INTO v_linha, v_tara
      FROM kovra_ven.item_pedido_lote l WHERE l.id_item_pedido_lote = v_depois;
    IF FOUND AND coalesce(v_tara, 0) = 0 THEN
      UPDATE kovra_ven.item_pedido SET tara_expedida = tara_expedida + v_tara_depois
       WHERE sequencial_item_pedido = v_linha;
    END IF;
  END IF;
  RETURN NULL;
END $$;
GRANT UPDATE (tara_expedida) ON kovra_ven.item_pedido TO kovra_vinculos;
DROP TRIGGER IF EXISTS lote_entrada_tara_romaneio ON kovra_pcp.lote_entrada;
CREATE TRIGGER lote_entrada_tara_romaneio AFTER UPDATE OF id_item_pedido_lote, tara_total ON kovra_pcp.lote_entrada
  FOR EACH ROW WHEN (OLD.id_item_pedido_lote IS DISTINCT FROM NEW.id_item_pedido_lote
                     OR NEW.id_item_pedido_lote IS NOT NULL AND NEW.tara_total IS DISTINCT FROM OLD.tara_total)
  EXECUTE FUNCTION kovra_pcp.lote_entrada_tara_romaneio();
DROP TRIGGER IF EXISTS lote_entrada_tara_romaneio_incluir ON kovra_pcp.lote_entrada;
CREATE TRIGGER lote_entrada_tara_romaneio_incluir AFTER INSERT ON kovra_pcp.lote_entrada
  FOR EACH ROW WHEN (NEW.id_item_pedido_lote IS NOT NULL) EXECUTE FUNCTION kovra_pcp.lote_entrada_tara_romaneio();
DROP TRIGGER IF EXISTS lote_entrada_tara_romaneio_remover ON kovra_pcp.lote_entrada;
CREATE TRIGGER lote_entrada_tara_romaneio_remover AFTER DELETE ON kovra_pcp.lote_entrada
  FOR EACH ROW WHEN (OLD.id_item_pedido_lote IS NOT NULL) EXECUTE FUNCTION kovra_pcp.lote_entrada_tara_romaneio();

-- The totals count pieces or rows by the line's product: when a line changes product, or a
-- product starts or stops counting pieces, the lines concerned are summed again (rare changes of
-- the catalogue, never on the shipping path).
CREATE OR REPLACE FUNCTION kovra_ven.item_pedido_trocar_produto() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  SELECT CASE WHEN coalesce((SELECT p.apuracao_quantidade_expedida FROM kovra_ven.produto p
                              WHERE p.sequencial_produto = NEW.sequencial_produto), 0) = 1
              THEN coalesce(sum(coalesce(l.quantidade, 0)), 0) ELSE count(*) END
    INTO NEW.quantidade_expedido
    FROM kovra_ven.item_pedido_lote l WHERE l.sequencial_item_pedido = NEW.sequencial_item_pedido;
  RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS item_pedido_trocar_produto ON kovra_ven.item_pedido;
CREATE TRIGGER item_pedido_trocar_produto BEFORE UPDATE OF sequencial_produto ON kovra_ven.item_pedido
  FOR EACH ROW WHEN (NEW.sequencial_produto IS DISTINCT FROM OLD.sequencial_produto)
  EXECUTE FUNCTION kovra_ven.item_pedido_trocar_produto();

CREATE OR REPLACE FUNCTION kovra_ven.produto_trocar_apuracao() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_linha bigint;
BEGIN
  -- The lines of the product, and the lines holding rows of it (their manifest pieces).
  FOR v_linha IN SELECT ip.sequencial_item_pedido FROM kovra_ven.item_pedido ip
                  WHERE ip.sequencial_produto = NEW.sequencial_produto
                 UNION
                 SELECT l.sequencial_item_pedido FROM kovra_ven.item_pedido_lote l
                  WHERE l.sequencial_produto = NEW.sequencial_produto
                 ORDER BY 1 LOOP
    PERFORM kovra_ven.pkg_item_pedido_lote__atualiza_item_pedido(v_linha);
  END LOOP;
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS produto_trocar_apuracao ON kovra_ven.produto;
CREATE TRIGGER produto_trocar_apuracao AFTER UPDATE OF apuracao_quantidade_expedida ON kovra_ven.produto
  FOR EACH ROW WHEN (coalesce(NEW.apuracao_quantidade_expedida, 0) IS DISTINCT FROM coalesce(OLD.apuracao_quantidade_expedida, 0))
  EXECUTE FUNCTION kovra_ven.produto_trocar_apuracao();

-- Shipped-label rows hang on their order line: removing a line with shipped labels is refused.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'item_pedido_lote_item_pedido_fk') THEN
    ALTER TABLE kovra_ven.item_pedido_lote ADD CONSTRAINT item_pedido_lote_item_pedido_fk
      FOREIGN KEY (sequencial_item_pedido) REFERENCES kovra_ven.item_pedido (sequencial_item_pedido);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'item_pedido_pedido_fk') THEN
    ALTER TABLE kovra_ven.item_pedido ADD CONSTRAINT item_pedido_pedido_fk
      FOREIGN KEY (sequencial_pedido) REFERENCES kovra_ven.pedido (sequencial_pedido);
  END IF;
END $$;

-- The manifest figures of a line (of every line when p_sequencial_item_pedido is null) summed
-- again from its rows: the one-off filling of an older database and the full recount of
-- KOVRA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO.
CREATE OR REPLACE FUNCTION kovra_ven.refazer_figuras_romaneio(p_sequencial_item_pedido bigint DEFAULT NULL) RETURNS void
LANGUAGE sql AS $$
  UPDATE kovra_ven.item_pedido ip
     SET etiquetas_expedidas = t.etiquetas, quantidade_romaneio = t.quantidade, tara_expedida = t.tara
    FROM (SELECT i.sequencial_item_pedido, coalesce(x.etiquetas, 0) AS etiquetas,
                 coalesce(x.quantidade, 0) AS quantidade, coalesce(x.tara, 0) AS tara
            FROM kovra_ven.item_pedido i
            LEFT JOIN (SELECT l.sequencial_item_pedido, count(*) AS etiquetas,
                              sum(CASE WHEN coalesce(pr.apuracao_quantidade_expedida, 0) <> 0
                                       THEN coalesce(l.quantidade, 0) ELSE 1 END) AS quantidade,
                              sum(coalesce(nullif(l.tara, 0), le.tara_total, 0)) AS tara
                         FROM kovra_ven.item_pedido_lote l
                         LEFT JOIN kovra_ven.produto pr ON pr.sequencial_produto = l.sequencial_produto
                         LEFT JOIN LATERAL (SELECT (array_agg(u.tara_total ORDER BY u.id_lote_entrada))[1] AS tara_total
                                              FROM kovra_pcp.lote_entrada u
                                             WHERE u.id_item_pedido_lote = l.id_item_pedido_lote) le ON true
                        WHERE p_sequencial_item_pedido IS NULL OR l.sequencial_item_pedido = p_sequencial_item_pedido
                        GROUP BY l.sequencial_item_pedido) x ON x.sequencial_item_pedido = i.sequencial_item_pedido
           WHERE p_sequencial_item_pedido IS NULL OR i.sequencial_item_pedido = p_sequencial_item_pedido) t
   WHERE ip.sequencial_item_pedido = t.sequencial_item_pedido
     AND (ip.etiquetas_expedidas, ip.quantidade_romaneio, ip.tara_expedida)
         IS DISTINCT FROM (t.etiquetas, t.quantidade, t.tara)
$$;

-- The manifest figures of the lines (etiquetas_expedidas, quantidade_romaneio, tara_expedida) are
-- filled once for a database whose lines had rows before the figures were kept; the column's
-- comment marks it done.
DO $$
BEGIN
  IF col_description('kovra_ven.item_pedido'::regclass,
                     (SELECT a.attnum FROM pg_attribute a WHERE a.attrelid = 'kovra_ven.item_pedido'::regclass
                         AND a.attname = 'tara_expedida')) IS NULL THEN
    PERFORM kovra_ven.refazer_figuras_romaneio();
    COMMENT ON COLUMN kovra_ven.item_pedido.tara_expedida IS
      'Tare of the line''s shipped-label rows (kept by the triggers of 41_gatilhos.sql)';
  END IF;
END $$;
